import "@testing-library/jest-dom/vitest";
import "fake-indexeddb/auto";
import { configure } from "@testing-library/react";

// A busy machine renders slowly; waiting longer only delays real failures.
configure({ asyncUtilTimeout: 4000 });
