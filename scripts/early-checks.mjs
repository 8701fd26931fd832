// Reads `ctest --show-only=json-v1` and prints, a line each, the arguments
// after "take" of every test whose command is an early check
// (scripts/early.sh), shell-quoted, for `early.sh chain`.
let text = "";
process.stdin.on("data", (chunk) => (text += chunk));
process.stdin.on("end", () => {
  const quote = (arg) => `'${arg.replaceAll("'", `'\\''`)}'`;
  for (const { command = [] } of JSON.parse(text).tests ?? []) {
    const at = command.indexOf("take");
    if (at > 0 && command[at - 1].endsWith("early.sh")) console.log(command.slice(at + 1).map(quote).join(" "));
  }
});
