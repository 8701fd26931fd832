// What the file journeys share: files sent into #general as another user,
// and reading the stand-in's request log for a path.
import { readFileSync } from "node:fs";
import zlib from "node:zlib";

import { as, requests } from "./chat-journey.mjs";

/** A PNG of `width` × `height` pixels in two colours, made here. */
export function stripedPng(width = 240, height = 120) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(width, 0);
  head.writeUInt32BE(height, 4);
  head.set([8, 2, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) row.set(Math.floor(x / 30) % 2 ? [255, 217, 46] : [23, 24, 28], 1 + x * 3);
    rows.push(row);
  }
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", head),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}
export const PNG = stripedPng();

/** A one-page PDF that draws "Page one". */
export function onePagePdf() {
  const stream = "BT /F1 36 Tf 72 700 Td (Page one) Tj ET";
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let out = "%PDF-1.4\n";
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) out += `${String(o).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

/** A second of a 440 Hz tone as 8 kHz, 16-bit mono WAV. */
export function toneWav(seconds = 1, rate = 8000) {
  const samples = seconds * rate;
  const out = Buffer.alloc(44 + samples * 2);
  out.write("RIFF", 0, "latin1");
  out.writeUInt32LE(36 + samples * 2, 4);
  out.write("WAVEfmt ", 8, "latin1");
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write("data", 36, "latin1");
  out.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++) out.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return out;
}

/**
 * One second of colour bars, 320 × 180, VP8 in WebM: a video this web view
 * plays (made once with GStreamer's videotestsrc, vp8enc and webmmux).
 */
export const COLOUR_BARS_WEBM = readFileSync(new URL("./fixtures/colour-bars.webm", import.meta.url));

/** A file that would call home and take the window, were it ever run. */
export const HOSTILE_HTML = Buffer.from(
  `<html><body><script>fetch("http://127.0.0.1:4100/api/hostile-ran");top.location="http://127.0.0.1:4100/api/hostile-ran";</script>hostile</body></html>`,
);
export const HOSTILE_SVG = Buffer.from(
  `<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" onload="fetch('http://127.0.0.1:4100/api/hostile-ran');top.location='http://127.0.0.1:4100/api/hostile-ran'"><script>fetch("http://127.0.0.1:4100/api/hostile-ran")</script><rect width="40" height="40"/></svg>`,
);

/** Sends a file into a conversation as `user`; answers the message. */
export function sendFile(devserver, user, { channelId = "c-general", name, bytes, contentType, body, threadId }) {
  return as(devserver, user, "file", { channelId, name, bytes: bytes.toString("base64"), contentType, body, threadId });
}

/** The logged requests whose path starts with `prefix`. */
export const logged = (devserver, prefix) => requests(devserver, prefix);
