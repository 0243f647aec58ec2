#pragma once

// What the web view and its web-process guard tell each other.

// View to guard, also as the guard's start data: "(asas)", the files a page from elsewhere may
// load, and the local pages (by path) the view itself loaded, which may load any file.
#define LOCAL_FILE_GUARD_STATE "orvellum.local-files"
// Guard to view: "s", the address of a local load it cancelled.
#define LOCAL_FILE_GUARD_REFUSED "orvellum.local-file-refused"
