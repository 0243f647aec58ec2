// The service's screen saver page: clock, rotating messages, offline and preview layouts.
// It runs all night, so nothing here allocates per second: the clock reads a number each
// second and touches the page only when the minute changes, and every text changes in place.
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
  var ROTATE_MS = 12000;
  var FADE_MS = 600;  // each way; the stylesheet's transition on .message matches it

  // Built once: a formatter made per call (toLocaleDateString with options) holds ICU memory
  // that the collector does not count, so the web process grew by tens of KB a second.
  var dateFormat = new Intl.DateTimeFormat(undefined, { weekday: 'long', day: 'numeric', month: 'long' });

  function pad(n) { return (n < 10 ? '0' : '') + n; }

  // The element's one text node, whose value later texts replace.
  function textNodeOf(id) {
    var element = document.getElementById(id);
    if (element.childNodes.length !== 1 || element.firstChild.nodeType !== Node.TEXT_NODE) {
      element.textContent = '';
      element.appendChild(document.createTextNode(''));
    }
    return element.firstChild;
  }

  function show(node, text) {
    if (node.nodeValue !== text) node.nodeValue = text;
  }

  var timeText, dateText, shownMinute = -1;

  function tick() {
    // Whole minutes since the epoch: local offsets are whole minutes, so this turns with the clock.
    var minute = Math.floor(Date.now() / 60000);
    if (minute === shownMinute) return;
    shownMinute = minute;
    var now = new Date();
    show(timeText, pad(now.getHours()) + ':' + pad(now.getMinutes()));
    show(dateText, dateFormat.format(now));
  }

  var messageElement, messageText, shownMessage = 0;

  function fadeOutMessage() {
    messageElement.classList.add('message-faded');
    setTimeout(fadeInNextMessage, FADE_MS);
  }

  function fadeInNextMessage() {
    shownMessage = (shownMessage + 1) % messages.length;
    show(messageText, messages[shownMessage]);
    messageElement.classList.remove('message-faded');
  }

  $(function () {
    $('body').toggleClass('preview', preview).toggleClass('offline', offline);
    if (offline) {
      $('#status').text('Offline edition \u2014 the live page returns when the network does');
    }
    timeText = textNodeOf('time');
    dateText = textNodeOf('date');
    tick();
    setInterval(tick, 1000);
    if (!preview) {
      messageElement = document.getElementById('message');
      messageText = textNodeOf('message');
      setInterval(fadeOutMessage, ROTATE_MS);
    }
  });
}(window.jQuery));
