// The service's screen saver page: clock, rotating messages, offline and preview layouts.
(function ($) {
  'use strict';

  var query = new URLSearchParams(window.location.search);
  var offline = query.get('screensaver') === '1';
  var preview = query.get('is_preview') === '1';

  var messages = [
    'Your workspace is resting.',
    'Everything is saved. Welcome back whenever you are ready.',
    'Orvellum keeps your team in sync while you are away.',
    'Take a breath. Your desk will be right here.'
  ];

  function pad(n) { return (n < 10 ? '0' : '') + n; }

  function tick() {
    var now = new Date();
    $('#time').text(pad(now.getHours()) + ':' + pad(now.getMinutes()));
    $('#date').text(now.toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long' }));
  }

  function rotate(i) {
    var $m = $('#message');
    $m.fadeOut(600, function () {
      $m.text(messages[i % messages.length]).fadeIn(600);
    });
  }

  $(function () {
    $('body').toggleClass('preview', preview).toggleClass('offline', offline);
    if (offline) {
      $('#status').text('Offline edition \u2014 the live page returns when the network does');
    }
    tick();
    setInterval(tick, 1000);
    if (!preview) {
      var i = 0;
      setInterval(function () { rotate(++i); }, 12000);
    }
  });
}(window.jQuery));
