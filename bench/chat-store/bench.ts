// Realtime "chat.message" upserts through chatReducer, against the same
// events on a plain Map of arrays (find by id, else append), each measured
// once after a warm-up, side by side in one run.

import { chatReducer } from "../../web/core/chatReducer";
import { initialChatState, type ChatState } from "../../web/core/chatState";
import type { Channel, Message } from "../../web/core/records";
import { aChannel, aMessage, aWorkspace } from "../../web/core/testing/builders";

interface Case {
  name: string;
  conversations: number;
  loaded: number;
  events: number;
}

const CASES: Case[] = [
  { name: "10,000 upserts, 200 conversations of 50", conversations: 200, loaded: 50, events: 10_000 },
  { name: "10,000 upserts, 1 conversation of 1,000", conversations: 1, loaded: 1_000, events: 10_000 },
  { name: "1,000 upserts, 200 conversations of 50", conversations: 200, loaded: 50, events: 1_000 },
];

const START = Date.parse("2025-01-01T00:00:00.000Z");
const iso = (n: number) => new Date(START + n * 1000).toISOString();

function world(c: Case) {
  const channels: Record<string, Channel> = {};
  const messages: Record<string, Message[]> = {};
  let n = 0;
  for (let i = 0; i < c.conversations; i++) {
    const id = `c${i}`;
    channels[id] = aChannel({ id, lastMessageAt: iso(c.loaded) });
    messages[id] = Array.from({ length: c.loaded }, (_, k) =>
      aMessage({ id: `m${n++}`, channelId: id, senderId: "u2", createdAt: iso(k) }),
    );
  }
  // A fixed spread of conversations, so every run sees the same events.
  const events = Array.from({ length: c.events }, (_, k) =>
    aMessage({ id: `e${k}`, channelId: `c${(k * 7919) % c.conversations}`, senderId: "u2", createdAt: iso(c.loaded + 1 + k) }),
  );
  return { channels, messages, events };
}

function throughReducer(c: Case): number {
  const { channels, messages, events } = world(c);
  let state: ChatState = { ...initialChatState("u1", aWorkspace()), channels, messages };
  const t0 = performance.now();
  for (const message of events) state = chatReducer(state, { type: "upsert", message });
  const ms = performance.now() - t0;
  if (Object.values(state.messages).reduce((sum, list) => sum + list.length, 0) !== c.conversations * c.loaded + c.events)
    throw new Error("the reducer lost messages");
  return ms;
}

function throughMap(c: Case): number {
  const { messages, events } = world(c);
  const map = new Map(Object.entries(messages));
  const t0 = performance.now();
  for (const message of events) {
    const list = map.get(message.channelId);
    if (!list) continue;
    const at = list.findIndex((m) => m.id === message.id);
    if (at >= 0) list[at] = message;
    else list.push(message);
  }
  const ms = performance.now() - t0;
  if ([...map.values()].reduce((sum, list) => sum + list.length, 0) !== c.conversations * c.loaded + c.events)
    throw new Error("the map lost messages");
  return ms;
}

for (const c of CASES) {
  throughReducer({ ...c, events: Math.min(c.events, 500) });
  throughMap({ ...c, events: Math.min(c.events, 500) });
}
console.log(`${"case".padEnd(42)} ${"chatReducer".padStart(12)} ${"Map".padStart(10)} ${"ratio".padStart(8)}`);
for (const c of CASES) {
  const reducer = throughReducer(c);
  const map = throughMap(c);
  console.log(
    `${c.name.padEnd(42)} ${reducer.toFixed(1).padStart(9)} ms ${map.toFixed(1).padStart(7)} ms ${(reducer / map).toFixed(1).padStart(7)}x`,
  );
}
