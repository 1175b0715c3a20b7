// Start-up mark: the frame after the app shell is in the document.
(() => {
  if (location.protocol === 'about:') return;
  const post = (text) => window.webkit.messageHandlers.vorlaneBench.postMessage(text);
  vorlaneBenchMarks(post).mark('shell', '.app-shell');
})();
