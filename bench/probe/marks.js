// Page-side marks shared by the benches (the same text in every app). `mark(name, selector)`
// notes the frame after the first element matching `selector` reaches the DOM and reports
// "<name> <wall-clock ms>" (the page's timeOrigin plus performance.now(), comparable with the
// launcher's clock) through `report`.
function vorlaneBenchMarks(report) {
  const wall = () => performance.timeOrigin + performance.now();
  function afterNextFrame(done) {
    requestAnimationFrame(() => setTimeout(done, 0));
  }
  function mark(name, selector, then) {
    const seen = () => document.querySelector(selector) !== null;
    const finish = () => {
      const inDom = wall();
      afterNextFrame(() => {
        const painted = wall();
        report(`${name} ${painted.toFixed(3)} ${inDom.toFixed(3)}`);
        if (then) then();
      });
    };
    if (seen()) return finish();
    const observer = new MutationObserver(() => {
      if (!seen()) return;
      observer.disconnect();
      finish();
    });
    observer.observe(document, { childList: true, subtree: true });
  }
  return { wall, afterNextFrame, mark };
}
