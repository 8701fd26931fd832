// @vitest-environment jsdom
// Guards the shared test set-up that every web test relies on.
import { createElement } from "react";
import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

describe("web test set-up", () => {
  it("renders into jsdom with the DOM matchers loaded", () => {
    render(createElement("button", { type: "button" }, "Send"));
    expect(screen.getByRole("button", { name: "Send" })).toBeInTheDocument();
  });

  it("has an IndexedDB that stores and reads back", async () => {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const open = indexedDB.open("tooling-check", 1);
      open.onupgradeneeded = () => open.result.createObjectStore("kv");
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const tx = db.transaction("kv", "readwrite");
    tx.objectStore("kv").put("v", "k");
    const value = await new Promise((resolve) => {
      const read = tx.objectStore("kv").get("k");
      read.onsuccess = () => resolve(read.result);
    });
    expect(value).toBe("v");
    db.close();
  });
});
