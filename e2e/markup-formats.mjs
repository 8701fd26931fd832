// What the display formats must answer in the web view, whatever its zone.
import assert from "node:assert/strict";

export function assertFormats(f) {
  assert.match(f.formatTime, /^\d{1,2}:\d{2}\s[AP]M$/u, f.formatTime);
  assert.match(f.formatTimeShort, /^\d{1,2}:\d{2}$/, f.formatTimeShort);
  assert.match(f.formatTime24, /^\d{1,2}:\d{2}$/, f.formatTime24);
  assert.equal(f["dayLabel-today"], "Today");
  assert.match(f["dayLabel-week"], /^[A-Z][a-z]+day, [A-Z][a-z]+ \d{1,2}(st|nd|rd|th)(, \d{4})?$/, f["dayLabel-week"]);
  assert.equal(f.relativeTime, "5m ago");
  assert.equal(f.formatSize, "1023 B | 1.0 KB | 1.0 MB");
  assert.equal(f.shortLinkText, "example.com/a/…?x=…");
  assert.equal(f["zone-unknown"], '""');
  assert.match(f["zone-tokyo"], /^\d{2}:\d{2}$/);
  assert.equal(f.outgoing, "hi 🙂 👍 <@u-anam> help@channel.example");
  assert.equal(f.plain, "@Ana Lima @someone 🔥");
  assert.equal(f.link, '{"workspaceId":"ws-1","messageId":"m-2"}');
  for (const name of ["invalid-text", "invalid-nan", "invalid-past-range"]) assert.equal(f[name], '["","","",""]', name);
}
