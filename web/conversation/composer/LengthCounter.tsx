// Characters left before the message limit, shown only near it.
import { MESSAGE_LIMIT } from "../../core/limits";
import "./composer.css";

/** Left before the counter shows. */
export const LENGTH_WARNING = 1_000;

const grouped = new Intl.NumberFormat("en-US");

/** `length` is the outgoing text's, so mentions count as their tokens. */
export function LengthCounter({ length }: { length: number }) {
  const left = MESSAGE_LIMIT - length;
  if (left > LENGTH_WARNING) return null;
  if (left < 0) {
    return (
      <span className="bv-length" data-over="" role="alert">
        Too long by {grouped.format(-left)}
      </span>
    );
  }
  return <span className="bv-length">{grouped.format(left)} left</span>;
}
