// The one drawing vocabulary shared by the still pictures and the Rive scenes:
// ellipses and (rounded, rotated) rectangles with a fill and/or a stroke,
// grouped under transformable nodes. Both back ends understand exactly this,
// so a picture and its animated scene never drift apart.
//
// Coordinates are shape centres; rot is in degrees, clockwise (y points down).

export function E(x, y, w, h, o = {}) {
  return { k: "e", x, y, w, h, ...o };
}

export function R(x, y, w, h, o = {}) {
  return { k: "r", x, y, w, h, ...o };
}

// A group with its own transform: { x, y, rot, sx, sy, op, name }.
export function G(o, kids) {
  return { k: "g", x: 0, y: 0, rot: 0, sx: 1, sy: 1, op: 1, ...o, kids: kids.flat(Infinity).filter(Boolean) };
}

// A bar between two points (a rotated rectangle with round ends).
export function bar(x1, y1, x2, y2, width, o = {}) {
  const len = Math.hypot(x2 - x1, y2 - y1);
  const rot = (Math.atan2(y2 - y1, x2 - x1) * 180) / Math.PI;
  return R((x1 + x2) / 2, (y1 + y2) / 2, len + width, width, { r: width / 2, rot, ...o });
}

// Parses "#rrggbb" or "#rrggbbaa" into [r, g, b, a] with a in 0..1.
export function parseColor(c) {
  const h = c.replace("#", "");
  const n = (i) => parseInt(h.slice(i, i + 2), 16);
  return [n(0), n(2), n(4), h.length >= 8 ? n(6) / 255 : 1];
}

// Recolours a tree: every fill/stroke found in the map is swapped.
export function recolor(node, map) {
  if (Array.isArray(node)) return node.map((n) => recolor(n, map));
  const out = { ...node };
  if (out.fill && map[out.fill]) out.fill = map[out.fill];
  if (out.stroke && map[out.stroke]) out.stroke = map[out.stroke];
  if (out.kids) out.kids = out.kids.map((n) => recolor(n, map));
  return out;
}
