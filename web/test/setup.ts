import "@testing-library/jest-dom/vitest";
import "fake-indexeddb/auto";
import { cleanup, configure } from "@testing-library/react";
import { afterAll, afterEach } from "vitest";
import { stopAllClocks } from "../ui/toastClock";
import { watchTimers, type TimerLedger } from "./timers";

// A busy machine renders slowly; waiting longer only delays real failures.
configure({ asyncUtilTimeout: 4000 });

// A file with a document: every test's teardown takes down what it
// rendered (the toaster with it) and the toasts' time; as the document
// goes, no timer its code started may still be waiting, or it would fire
// with no window left.
if (typeof document !== "undefined") {
  const timers = watchTimers();
  afterEach(endTest);
  afterAll(() => endDocument(timers));
}

/** A test's end: what it rendered comes off the page, and its toasts' time stops. */
export function endTest(): void {
  cleanup();
  stopAllClocks();
}

/** The document's end: nothing rendered is left, nor any timer of the page's code waiting. */
export function endDocument(timers: TimerLedger): void {
  endTest();
  timers.stopLeft();
}
