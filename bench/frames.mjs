// Page scripts the view benches share: they time a change from the user's
// action to the first frame that shows it, on a page done with what came before.

// Answers once ten frames in a row came on time: each side is timed on a page
// that is done with what came before (a view still drawing what follows its
// first frame, or answers still coming, would slow whichever side came next).
export const QUIET = `
  let last = performance.now();
  let calm = 0;
  const tick = (now) => {
    calm = now - last < 20 ? calm + 1 : 0;
    last = now;
    if (calm >= 10) done(true);
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

// Defines whenShown(ready, start): answers the time from start to two frames
// after ready() first holds (the first callback runs before the frame that
// shows the change is presented). ready() is looked at as each change to the
// document and each scroll ends: a timer that looked for it could wait behind
// the page's own tasks and see the change a frame late.
export const WHEN_SHOWN = `
  const whenShown = (ready, start) => {
    let over = false;
    const look = () => {
      if (over || !ready()) return;
      over = true;
      changes.disconnect();
      document.removeEventListener("scroll", look, true);
      requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
    };
    const changes = new MutationObserver(look);
    changes.observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });
    document.addEventListener("scroll", look, true);
    look();
  };`;
