import { MESSAGE_LIMIT } from "../core/limits";

/** What is left of the message limit, once it comes near; how far over, once past it. */
export function LengthCounter({ length }: { length: number }) {
  const left = MESSAGE_LIMIT - length;
  if (left > 1000) return null;
  if (left < 0) {
    return (
      <span className="bv-length" data-over="" role="alert">
        Too long by {(-left).toLocaleString()}
      </span>
    );
  }
  return <span className="bv-length">{left.toLocaleString()} left</span>;
}
