import { describe, expect, it } from "vitest";
import {
  chooseRecordingType,
  isSafariLike,
  litCells,
  microphoneErrorText,
  recordingTypes,
  voiceBarTime,
  voiceNoteName,
  voiceNoteType,
} from "./voiceNote";

const WEBKITGTK = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
const CHROME = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36";
const EDGE = "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) Safari/537.36 Edg/126.0";
const FIREFOX = "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";

describe("microphoneErrorText", () => {
  it.each([
    ["NotAllowedError", "Velmo isn't allowed to use the microphone. Turn it on in System Settings → Privacy & Security → Microphone."],
    ["SecurityError", "Velmo isn't allowed to use the microphone. Turn it on in System Settings → Privacy & Security → Microphone."],
    ["NotFoundError", "No microphone found."],
    ["OverconstrainedError", "No microphone found."],
    ["NotReadableError", "The microphone couldn't start. Another app may be using it."],
    ["AbortError", "The microphone couldn't start. Another app may be using it."],
    ["TypeError", "The microphone couldn't start."],
    [undefined, "The microphone couldn't start."],
  ])("%s", (name, text) => {
    expect(microphoneErrorText(name)).toBe(text);
  });
});

describe("recording types", () => {
  it.each([
    [WEBKITGTK, true],
    [CHROME, false],
    [EDGE, false],
    [FIREFOX, false],
  ])("Safari-like %#: %s", (ua, safari) => {
    expect(isSafariLike(ua)).toBe(safari);
  });

  it("tries MP4 first in WebKitGTK and WebM first elsewhere", () => {
    expect(recordingTypes(WEBKITGTK).map((t) => t.type)).toEqual(["audio/mp4", "audio/webm;codecs=opus", "audio/webm"]);
    expect(recordingTypes(CHROME).map((t) => t.type)).toEqual([
      "audio/webm;codecs=opus",
      "audio/webm",
      "audio/mp4",
      "audio/ogg;codecs=opus",
    ]);
  });

  it.each([
    ["WebKitGTK offering MP4 only", WEBKITGTK, ["audio/mp4"], { type: "audio/mp4", extension: "m4a" }],
    ["Chrome offering everything", CHROME, ["audio/mp4", "audio/webm", "audio/webm;codecs=opus"], { type: "audio/webm;codecs=opus", extension: "webm" }],
    ["Firefox offering Ogg only", FIREFOX, ["audio/ogg;codecs=opus"], { type: "audio/ogg;codecs=opus", extension: "ogg" }],
    ["a recorder offering none", WEBKITGTK, [], { type: "", extension: "webm" }],
  ])("%s", (_, ua, supported, choice) => {
    expect(chooseRecordingType(ua, (type) => supported.includes(type))).toEqual(choice);
  });

  it.each([
    ["audio/mp4;codecs=mp4a.40.2", "audio/mp4", "audio/mp4"],
    ["", "audio/webm;codecs=opus", "audio/webm"],
    [undefined, "", "audio/webm"],
  ])("the file of a recorder typed %j, chosen %j, is %s", (recorder, chosen, type) => {
    expect(voiceNoteType(recorder, chosen)).toBe(type);
  });
});

describe("voiceNoteName", () => {
  it.each([
    [7_000, "m4a", "Voice note 0m07s.m4a"],
    [7_999, "webm", "Voice note 0m07s.webm"],
    [179_800, "m4a", "Voice note 2m59s.m4a"],
    [180_000, "m4a", "Voice note 3m00s.m4a"],
    [185_000, "m4a", "Voice note 3m00s.m4a"],
    [-5, "ogg", "Voice note 0m00s.ogg"],
  ])("%i ms as %s", (ms, ext, name) => {
    expect(voiceNoteName(ms, ext)).toBe(name);
  });
});

describe("the voice bar", () => {
  it.each([
    ["asking", 0, "Allow the microphone…", false],
    ["recording", 7_400, "0:07 / 3:00", false],
    ["recording", 164_999, "2:44 / 3:00", false],
    ["recording", 165_000, "15s left", true],
    ["recording", 170_500, "10s left", true],
    ["recording", 179_999, "1s left", true],
    ["recording", 181_000, "0s left", true],
  ] as const)("%s at %i ms reads %j", (phase, elapsed, text, ending) => {
    expect(voiceBarTime(phase, elapsed)).toEqual({ text, ending });
  });

  it.each([
    [0, 0],
    [0.01, 1],
    [0.2, 12],
    [0.4, 24],
    [1, 24],
    [-1, 0],
    [Number.NaN, 0],
  ])("level %d lights %i cells", (level, lit) => {
    expect(litCells(level)).toBe(lit);
  });
});
