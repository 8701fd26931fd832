// The composer's inline calculator: a sum typed at the end of the text and
// followed by "=" offers its result. The expression is read by a small
// parser of its own; it is never handed to the engine to run, and the page's
// policy would refuse that anyway.

export interface Calculation {
  value: number;
  /** The value in the "en-US" format: thousands separated by ",", at most 6 fraction digits. */
  answer: string;
}

export type Operator = "+" | "-" | "*" | "/" | "%" | "(" | ")";
export type Token = { kind: "number"; value: number } | { kind: "operator"; operator: Operator };

/** How deep parentheses and signs may nest before an expression is given up. */
export const MAX_NESTING = 40;

/** Only this much of the last line is searched for an expression. */
const LINE_TAIL = 200;

const SPACE = /\s/;
/** Everything but digits and white space that an expression at the end of a line may hold. */
const OPERATOR_CHARS = ".,+-−*/x×÷%()";

function isSpace(char: string): boolean {
  const code = char.charCodeAt(0);
  if (code === 32) return true;
  return (code < 32 || code > 127) && SPACE.test(char);
}

function isExpressionChar(text: string, at: number): boolean {
  return isDigit(text, at) || OPERATOR_CHARS.includes(text[at]) || isSpace(text[at]);
}

function isDigit(text: string, at: number): boolean {
  const code = text.charCodeAt(at);
  return code >= 48 && code <= 57;
}

function digitsFrom(text: string, at: number): number {
  let end = at;
  while (isDigit(text, end)) end += 1;
  return end;
}

/**
 * The end of the number starting at `at`: 1 to 3 digits and groups of ","
 * with exactly three digits, or plain digits; either with "." and digits.
 */
function numberEnd(text: string, at: number): number {
  let end = digitsFrom(text, at);
  if (end - at <= 3) {
    let group = end;
    while (text[group] === "," && digitsFrom(text, group + 1) === group + 4) group += 4;
    end = group;
  }
  if (text[end] === "." && isDigit(text, end + 1)) end = digitsFrom(text, end + 1);
  return end;
}

function operatorOf(char: string): Operator | null {
  switch (char) {
    case "x":
    case "X":
    case "×":
    case "*":
      return "*";
    case "÷":
    case "/":
      return "/";
    case "−":
    case "-":
      return "-";
    case "+":
    case "%":
    case "(":
    case ")":
      return char;
    default:
      return null;
  }
}

/** The expression's numbers and operators, or null when any character is neither. */
export function tokenizeExpression(text: string): Token[] | null {
  const tokens: Token[] = [];
  let at = 0;
  while (at < text.length) {
    const char = text[at];
    if (isSpace(char)) {
      at += 1;
      continue;
    }
    if (isDigit(text, at)) {
      const end = numberEnd(text, at);
      tokens.push({ kind: "number", value: Number(text.slice(at, end).replace(/,/g, "")) });
      at = end;
      continue;
    }
    const operator = operatorOf(char);
    if (operator === null) return null;
    tokens.push({ kind: "operator", operator });
    at += 1;
  }
  return tokens;
}

/** Recursive descent over the tokens; every rule answers null when the input does not fit. */
class Evaluation {
  private at = 0;
  private depth = 0;

  constructor(private readonly tokens: readonly Token[]) {}

  run(): number | null {
    const value = this.sum();
    return value !== null && this.at === this.tokens.length && Number.isFinite(value) ? value : null;
  }

  private peek(): Operator | null {
    const token = this.tokens[this.at];
    return token?.kind === "operator" ? token.operator : null;
  }

  private nested<T>(step: () => T | null): T | null {
    if (this.depth >= MAX_NESTING) return null;
    this.depth += 1;
    const value = step();
    this.depth -= 1;
    return value;
  }

  private sum(): number | null {
    let value = this.product();
    while (value !== null) {
      const operator = this.peek();
      if (operator !== "+" && operator !== "-") break;
      this.at += 1;
      const right = this.product();
      if (right === null) return null;
      value = operator === "+" ? value + right : value - right;
    }
    return value;
  }

  private product(): number | null {
    let value = this.unary();
    while (value !== null) {
      const operator = this.peek();
      if (operator !== "*" && operator !== "/") break;
      this.at += 1;
      const right = this.unary();
      if (right === null || (operator === "/" && right === 0)) return null;
      value = operator === "*" ? value * right : value / right;
    }
    return value;
  }

  private unary(): number | null {
    const operator = this.peek();
    if (operator === "-" || operator === "+") {
      this.at += 1;
      const value = this.nested(() => this.unary());
      return value === null ? null : operator === "-" ? -value : value;
    }
    let value = this.primary();
    while (value !== null && this.peek() === "%") {
      this.at += 1;
      value /= 100;
    }
    return value;
  }

  private primary(): number | null {
    const token = this.tokens[this.at];
    if (token === undefined) return null;
    if (token.kind === "number") {
      this.at += 1;
      return token.value;
    }
    if (token.operator !== "(") return null;
    this.at += 1;
    const value = this.nested(() => this.sum());
    if (value === null || this.peek() !== ")") return null;
    this.at += 1;
    return value;
  }
}

/** The expression's value, or null when it is no complete arithmetic expression or its value is not finite. */
export function evaluateExpression(text: string): number | null {
  const tokens = tokenizeExpression(text);
  return tokens === null ? null : new Evaluation(tokens).run();
}

// What an expression is made of, and what may stand before one.
const SEPARATOR = /^[^\p{L}\p{N}_.,]$/u;
const DATE_OR_PHONE = [/\d{4}-\d{1,2}-\d{1,2}/, /\b\d{3}-\d{4}\b/, /\d-\d+-\d/];
const OPERATION = /\d\s*[-−+*/x×÷%]\s*[-−(\d.]/;
const ANSWER_FORMAT = new Intl.NumberFormat("en-US", { maximumFractionDigits: 6 });

/**
 * Where the expression before the final "=" starts, or -1: the leftmost
 * place in the unbroken run of expression characters before it that follows
 * the line's start or a character other than a letter, digit, "_", "." or
 * ",", and begins with any "-", "−" or "(" and then a digit, "." or "(". One
 * pass over the run, so a hostile line costs no more than a plain one.
 */
function expressionStart(line: string, equals: number, cut: boolean): number {
  let run = equals;
  while (run > 0 && isExpressionChar(line, run - 1)) run -= 1;
  // In a longer line cut by the window, a run that reaches the window's start
  // may have begun before it: a sum or a number read from its end is wrong.
  if (cut && run === 0) return -1;
  // From the right: can an expression begin here? Only when the first
  // character after any minus signs opens a term ("(" counts either way).
  const begins: boolean[] = [];
  let term = false;
  for (let at = equals - 1; at >= run; at -= 1) {
    const char = line[at];
    if (char !== "-" && char !== "−") term = char === "." || char === "(" || isDigit(line, at);
    begins[at - run] = term;
  }
  for (let at = run; at < equals; at += 1) {
    if (begins[at - run] && (at === 0 || SEPARATOR.test(charBefore(line, at)))) return at;
  }
  return -1;
}

/** The whole character before the index, a surrogate pair included. */
function charBefore(line: string, at: number): string {
  const low = line.charCodeAt(at - 1);
  return low >= 0xdc00 && low <= 0xdfff && at >= 2 ? line.slice(at - 2, at) : line[at - 1];
}

/** The calculation typed at the end of the text before "=", or null when there is none to offer. */
export function trailingCalculation(text: string): Calculation | null {
  let end = text.length;
  while (end > 0 && isSpace(text[end - 1])) end -= 1;
  if (text[end - 1] !== "=") return null;
  // The last line's last 200 characters, found without reading a long text whole.
  const tail = text.slice(-LINE_TAIL);
  const newline = tail.lastIndexOf("\n");
  const line = tail.slice(newline + 1);
  const cut = newline < 0 && text.length > LINE_TAIL && text[text.length - LINE_TAIL - 1] !== "\n";
  const equals = line.lastIndexOf("=");
  const start = expressionStart(line, equals, cut);
  if (start < 0) return null;
  const expression = line.slice(start, equals).trim();
  if (DATE_OR_PHONE.some((pattern) => pattern.test(expression))) return null;
  if (!expression.includes("%") && !OPERATION.test(expression)) return null;
  const value = evaluateExpression(expression);
  if (value === null) return null;
  // -0 reads as 0.
  const shown = value + 0;
  return { value: shown, answer: ANSWER_FORMAT.format(shown) };
}
