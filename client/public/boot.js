// Runs before the first paint, as a classic script in the head (the policy allows no inline
// script): marks the document with the language the application will speak and whether a session
// is stored, so the static first screen in index.html is the one the application shows when it
// takes over. The rules are the application's own (foundation/i18n/language.ts and
// account/session/tokenStorage.ts); test/bootScript.test.ts holds them to it.
(function () {
  var root = document.documentElement;
  var preference = 'system';
  try {
    var settings = JSON.parse(localStorage.getItem('murmika-settings') || 'null');
    var stored = settings && settings.state && settings.state.localePreference;
    if (stored === 'en' || stored === 'tr') preference = stored;
    var token = (localStorage.getItem('accessToken') || '').trim();
    var user = (localStorage.getItem('user') || '').trim();
    if (token && user) root.setAttribute('data-session', 'stored');
  } catch (error) {
    // Storage may be unavailable; the sign-in form is the right first screen then.
  }
  var first = navigator.languages ? navigator.languages[0] : undefined;
  var platform = String((first !== undefined && first !== null ? first : navigator.language) || '');
  var language = preference !== 'system' ? preference : platform.trim().toLowerCase().indexOf('en') === 0 ? 'en' : 'tr';
  root.lang = language;
  // The application's first request is this language's dictionary: start it now.
  var dictionary = root.getAttribute('data-dictionary-' + language);
  if (dictionary) {
    var preload = document.createElement('link');
    preload.rel = 'modulepreload';
    preload.href = dictionary;
    document.head.appendChild(preload);
  }
})();
