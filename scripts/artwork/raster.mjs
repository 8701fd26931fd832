// Software rasteriser for the shapes of shapes.mjs: 4×4 supersampling per
// pixel, straight-alpha "source over" compositing into an RGBA buffer.
import { parseColor } from "./shapes.mjs";

const SS = 4;

function mul(m, n) {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

function local(x, y, rotDeg = 0, sx = 1, sy = 1) {
  const a = (rotDeg * Math.PI) / 180;
  const c = Math.cos(a), s = Math.sin(a);
  return [c * sx, s * sx, -s * sy, c * sy, x, y];
}

function invert(m) {
  const det = m[0] * m[3] - m[1] * m[2];
  return [m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, (m[2] * m[5] - m[3] * m[4]) / det, (m[1] * m[4] - m[0] * m[5]) / det];
}

// Depth-first, painter's order (first = back).
function flatten(nodes, m, op, out) {
  for (const n of nodes) {
    if (Array.isArray(n)) flatten(n, m, op, out);
    else if (n.k === "g") {
      const o = op * (n.op ?? 1);
      if (o > 0) flatten(n.kids, mul(m, local(n.x, n.y, n.rot, n.sx ?? 1, n.sy ?? 1)), o, out);
    } else {
      out.push({ shape: n, m: mul(m, local(n.x, n.y, n.rot)), op: op * (n.op ?? 1) });
    }
  }
  return out;
}

function rrectDist(px, py, hw, hh, r) {
  r = Math.min(r, hw, hh);
  const qx = Math.abs(px) - (hw - r), qy = Math.abs(py) - (hh - r);
  const ox = Math.max(qx, 0), oy = Math.max(qy, 0);
  return Math.hypot(ox, oy) + Math.min(Math.max(qx, qy), 0) - r;
}

function ellipseInside(px, py, hw, hh) {
  if (hw <= 0 || hh <= 0) return false;
  return (px / hw) ** 2 + (py / hh) ** 2 <= 1;
}

function coverTest(s, paint) {
  const hw = s.w / 2, hh = s.h / 2;
  if (s.k === "e") {
    if (paint === "fill") return (x, y) => ellipseInside(x, y, hw, hh);
    const d = s.sw / 2;
    return (x, y) => ellipseInside(x, y, hw + d, hh + d) && !ellipseInside(x, y, hw - d, hh - d);
  }
  const r = s.r ?? 0;
  if (paint === "fill") return (x, y) => rrectDist(x, y, hw, hh, r) <= 0;
  const d = s.sw / 2;
  return (x, y) => Math.abs(rrectDist(x, y, hw, hh, r)) <= d;
}

// Renders shapes laid out in a view of viewW × viewH into width × height pixels.
export function render(shapes, viewW, viewH, width, height) {
  const rgba = new Float64Array(width * height * 4); // straight colour + alpha
  const root = [width / viewW, 0, 0, height / viewH, 0, 0];
  for (const { shape: s, m, op } of flatten(shapes, root, 1, [])) {
    for (const paint of ["fill", "stroke"]) {
      const color = s[paint];
      if (!color || (paint === "stroke" && !(s.sw > 0))) continue;
      const [cr, cg, cb, ca] = parseColor(color);
      const alpha = ca * op;
      if (alpha <= 0) continue;
      const inv = invert(m);
      const test = coverTest(s, paint);
      const pad = paint === "stroke" ? s.sw / 2 : 0;
      const ex = s.w / 2 + pad, ey = s.h / 2 + pad;
      let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      for (const [cx, cy] of [[-ex, -ey], [ex, -ey], [-ex, ey], [ex, ey]]) {
        const X = m[0] * cx + m[2] * cy + m[4], Y = m[1] * cx + m[3] * cy + m[5];
        x0 = Math.min(x0, X); x1 = Math.max(x1, X); y0 = Math.min(y0, Y); y1 = Math.max(y1, Y);
      }
      const px0 = Math.max(0, Math.floor(x0)), px1 = Math.min(width - 1, Math.ceil(x1));
      const py0 = Math.max(0, Math.floor(y0)), py1 = Math.min(height - 1, Math.ceil(y1));
      for (let py = py0; py <= py1; py++) {
        for (let px = px0; px <= px1; px++) {
          let hits = 0;
          for (let j = 0; j < SS; j++) {
            const Y = py + (j + 0.5) / SS;
            for (let i = 0; i < SS; i++) {
              const X = px + (i + 0.5) / SS;
              if (test(inv[0] * X + inv[2] * Y + inv[4], inv[1] * X + inv[3] * Y + inv[5])) hits++;
            }
          }
          if (!hits) continue;
          const a = (alpha * hits) / (SS * SS);
          const k = (py * width + px) * 4;
          const da = rgba[k + 3];
          const oa = a + da * (1 - a);
          rgba[k] = (cr * a + rgba[k] * da * (1 - a)) / oa;
          rgba[k + 1] = (cg * a + rgba[k + 1] * da * (1 - a)) / oa;
          rgba[k + 2] = (cb * a + rgba[k + 2] * da * (1 - a)) / oa;
          rgba[k + 3] = oa;
        }
      }
    }
  }
  const out = Buffer.alloc(width * height * 4);
  for (let i = 0; i < out.length; i += 4) {
    const a = rgba[i + 3];
    if (a <= 0) continue; // fully transparent pixels stay 0,0,0,0 (compresses best)
    out[i] = Math.round(rgba[i]);
    out[i + 1] = Math.round(rgba[i + 1]);
    out[i + 2] = Math.round(rgba[i + 2]);
    out[i + 3] = Math.round(a * 255);
  }
  return out;
}
