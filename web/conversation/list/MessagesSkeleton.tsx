// Placeholder rows while a conversation's first page is on its way.

const ROWS: ReadonlyArray<{ lines: number[]; followOn?: boolean; picture?: boolean }> = [
  { lines: [72, 46] },
  { lines: [38], followOn: true },
  { lines: [88, 64, 30] },
  { lines: [54], picture: true },
  { lines: [80, 42] },
  { lines: [26], followOn: true },
  { lines: [66] },
];

export function MessagesSkeleton() {
  return (
    <div className="bv-skeleton" role="status" aria-label="Loading messages">
      {ROWS.map((row, i) => (
        <div key={i} className="bv-skeleton-row" data-tail={row.followOn ? "" : undefined} style={{ animationDelay: `${i * 45}ms` }}>
          {!row.followOn && <span className="bv-skeleton-face" />}
          <div className="bv-skeleton-body">
            {!row.followOn && (
              <div className="bv-skeleton-head">
                <span className="bv-skeleton-bar" style={{ width: 96 + ((37 * i) % 60) }} />
                <span className="bv-skeleton-bar bv-skeleton-time" />
              </div>
            )}
            {row.lines.map((w, j) => (
              <span key={j} className="bv-skeleton-bar" style={{ width: `${w}%` }} />
            ))}
            {row.picture && <span className="bv-skeleton-picture" />}
          </div>
        </div>
      ))}
    </div>
  );
}
