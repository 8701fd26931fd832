// The time helpers' and the calculator's case tables, run in this web view
// (its own zone data, its own Intl, the page's policy without 'unsafe-eval')
// and shown one row per case with what came and what was wanted. The status
// line counts the rows that differ.
import { trailingCalculation } from "../../conversation/calculator";
import { HOSTILE, OFFERS, OFFERS_NOTHING } from "../../conversation/testing/calculatorCases";
import { HOUR, ZONED_NULLS, ZONED_TIMES, ZONE_OFFSETS, ZONE_OFFSET_NULLS } from "../time/testing/timeCases";
import { atLocalTime, daysAt, localZone, startOfToday, whenText, zoneOffset, zonedTime } from "../time/time";
import "./helpers-page.css";

type Case = { name: string; got: string; want: string };

const text = (value: unknown) => (value === null || value === undefined ? "null" : String(value));
// Intl puts narrow no-break spaces before AM and PM; a person reads a space.
const spaced = (value: string) => value.replace(/[\u202f\u00a0]/g, " ");

/** The zone the page runs in: the journey starts the program in Stockholm. */
const HOME = "Europe/Stockholm";

function cases(): Case[] {
  const rows: Case[] = [];
  for (const [instant, zone, offset] of ZONE_OFFSETS)
    rows.push({ name: `zoneOffset ${instant} ${zone}`, got: text(zoneOffset(instant, zone)), want: text(offset) });
  for (const [name, instant, zone] of ZONE_OFFSET_NULLS)
    rows.push({ name: `zoneOffset: ${name}`, got: text(zoneOffset(instant, zone)), want: "null" });
  for (const [name, [y, mo, d, h, mi], zone, instant] of ZONED_TIMES)
    rows.push({ name: `zonedTime: ${name} (${zone})`, got: text(zonedTime(y, mo, d, h, mi, zone)?.toISOString()), want: instant });
  for (const [name, [y, mo, d, h, mi], zone] of ZONED_NULLS)
    rows.push({ name: `zonedTime: ${name}`, got: text(zonedTime(y, mo, d, h, mi, zone)), want: "null" });

  // The system's own zone: the same gap and overlap through the day and time a picker hands over.
  rows.push({ name: "localZone", got: localZone(), want: HOME });
  rows.push({
    name: "atLocalTime: 02:30 on the spring-forward day",
    got: text(atLocalTime(new Date(2026, 2, 29), "02:30")?.toISOString()),
    want: "2026-03-29T01:30:00.000Z",
  });
  rows.push({
    name: "atLocalTime: 02:30 on the fall-back day",
    got: text(atLocalTime(new Date(2026, 9, 25), "02:30")?.toISOString()),
    want: "2026-10-25T01:30:00.000Z",
  });
  rows.push({ name: "zoneOffset: the hour before midnight UTC in Stockholm", got: text(zoneOffset("2026-01-01T23:00:00Z", HOME)), want: text(HOUR) });
  rows.push({ name: "whenText: today at nine, 24-hour", got: spaced(whenText(atLocalTime(startOfToday(), "09:00") ?? NaN, true)), want: "Today at 09:00" });
  rows.push({ name: "whenText: tomorrow at nine", got: spaced(whenText(daysAt(1, 9), false)), want: "Tomorrow at 9:00 AM" });
  rows.push({ name: "whenText: an unreadable time", got: whenText("not a time", false), want: "Time unknown" });

  const offered = (t: string) => text(trailingCalculation(t)?.answer ?? null);
  for (const [t, answer] of OFFERS) rows.push({ name: `sum ${t.slice(-40)}`, got: offered(t), want: answer });
  for (const [name, t] of OFFERS_NOTHING) rows.push({ name: `no sum: ${name}`, got: offered(t), want: "null" });
  for (const [t, answer] of HOSTILE) rows.push({ name: `hostile ${t.slice(0, 40)}`, got: offered(t), want: text(answer) });
  return rows;
}

export function HelpersPage() {
  const rows = cases();
  const failed = rows.filter((r) => r.got !== r.want);
  return (
    <main className="bv-helpers">
      <p className="bv-helpers-status" data-failed={failed.length} data-total={rows.length} data-zone={localZone()}>
        {failed.length === 0 ? `All ${rows.length} cases agree` : `${failed.length} of ${rows.length} cases differ`}
      </p>
      <table>
        <tbody>
          {rows.map((r, i) => (
            <tr key={i} data-case={r.name} data-ok={r.got === r.want ? "" : undefined}>
              <th scope="row">{r.name}</th>
              <td data-got={r.got}>{r.got}</td>
              <td>{r.want}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </main>
  );
}
