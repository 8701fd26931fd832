// The brand mark (the round stopwatch of the logo) in a 97 × 97 view:
// a wedge on a face, an open rim with round ends, a stem and a crown bar,
// and small dots. Also used for the application and window icons.
import { E, R, G, bar } from "./shapes.mjs";

export const LOGO_COLORS = {
  light: { ink: "#1e1a14", hot: "#b8320f", wedge: "#f5c518" },
  dark: { ink: "#ffd92e", hot: "#ff6a4d", wedge: "#ffd92e" },
};

const CX = 48.5, CY = 55, RIM = 31;

function rim(hot) {
  const pts = [];
  const a0 = -60, a1 = 240, steps = 14;
  for (let i = 0; i <= steps; i++) {
    const a = ((a0 + ((a1 - a0) * i) / steps) * Math.PI) / 180;
    pts.push([CX + RIM * Math.cos(a), CY + RIM * Math.sin(a)]);
  }
  return pts.slice(1).map((p, i) => bar(pts[i][0], pts[i][1], p[0], p[1], 6, { fill: hot, name: `rim${i}` }));
}

// Returns { shapes, parts } where parts name what the scene animates.
export function mark(colors) {
  const wedge = E(CX, CY, 40, 40, { fill: colors.wedge, name: "wedge" });
  const hand = G({ name: "hand", x: CX, y: CY }, [bar(0, 0, 0, -17, 5, { fill: colors.hot, name: "handbar" })]);
  const dots = [E(CX + 15, CY + 15, 4.5, 4.5, { fill: colors.hot }), E(CX - 15, CY + 15, 4.5, 4.5, { fill: colors.hot }), E(CX, CY + 22, 4.5, 4.5, { fill: colors.hot })];
  const dotGroup = G({ name: "dots" }, dots);
  const stem = R(CX, CY - RIM - 7, 5, 12, { fill: colors.hot, name: "stem" });
  const crown = R(CX, CY - RIM - 14, 24, 5, { r: 2.5, fill: colors.hot, name: "crown" });
  const hub = E(CX, CY, 7, 7, { fill: colors.hot });
  const rimBars = rim(colors.hot);
  const shapes = [wedge, rimBars, stem, crown, dotGroup, hand, hub];
  const hotShapes = [...rimBars, stem, crown, ...dots, hand.kids[0], hub];
  return { shapes, parts: { wedge, hand, dotGroup, hotShapes } };
}
