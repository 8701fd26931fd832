// The page's side of one case, the same in the program and in the bare
// window: the body of an async function given `args`, a JSON array of URLs.
// It fetches them all at once, reads each body as a stream, and answers (as
// JSON text) the milliseconds from the first fetch to the last byte, with
// each body's length, or minus its status.
const urls = JSON.parse(args);
const started = performance.now();
const one = async (url) => {
  const response = await fetch(url);
  if (!response.ok) return -response.status;
  const reader = response.body.getReader();
  let n = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return n;
    n += value.byteLength;
  }
};
const sizes = await Promise.all(urls.map(one));
return JSON.stringify({ ms: performance.now() - started, sizes });
