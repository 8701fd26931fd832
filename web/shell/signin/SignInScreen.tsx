import { useEffect, useRef, useState, type FormEvent } from "react";
import { LoaderCircle, Moon, Sun } from "lucide-react";
import { failureText } from "../../core/failure";
import { browserSignIn, cancelBrowserSignIn, SIGN_IN_CANCELLED, SIGN_IN_UNFINISHED } from "../../core/host";
import type { User } from "../../core/records";
import { HudScreen } from "../../ui/HudScreen";
import { MascotView } from "../../ui/brand/MascotView";
import type { Mood } from "../../ui/brand/moods";
import { Button } from "../../ui/primitives/button";
import { Input, Label } from "../../ui/primitives/basic";
import { useGround } from "../../ui/theme";
import { toast } from "../../ui/toast";
import { readLastEmail, rememberLastEmail } from "./remembered";
import { ScreenBar, ScreenTitle } from "./ScreenBar";
import { acceptableEmail, EMAIL_REFUSED, otherAccountNote } from "./signInRules";
import "./shell.css";

/** How long the mascot looks upset after a new error. */
export const OOPS_MS = 2_600;
/** How long the toast stays when the browser signed in another account. */
export const OTHER_ACCOUNT_TOAST_MS = 10_000;

function ThemeButton() {
  const [ground, setTheme] = useGround();
  const next = ground === "dark" ? "light" : "dark";
  return (
    <Button
      variant="ghost"
      size="icon-sm"
      aria-label={`Switch to the ${next} theme`}
      title={`Switch to the ${next} theme`}
      onClick={() => setTheme(next)}
    >
      {ground === "dark" ? <Sun /> : <Moon />}
    </Button>
  );
}

function useOopsAfterErrors(errorCount: number): boolean {
  const [oops, setOops] = useState(false);
  useEffect(() => {
    if (errorCount === 0) return;
    setOops(true);
    const timer = setTimeout(() => setOops(false), OOPS_MS);
    return () => clearTimeout(timer);
  }, [errorCount]);
  return oops;
}

export function SignInScreen({ onSignedIn }: { onSignedIn: (user: User) => void }) {
  const [email, setEmail] = useState(readLastEmail);
  const [pending, setPending] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [errorCount, setErrorCount] = useState(0);
  // Each attempt takes a number; only the latest attempt's outcome counts.
  const request = useRef(0);
  const signedIn = useRef(onSignedIn);
  signedIn.current = onSignedIn;

  // Leaving the screen makes every outstanding attempt stale.
  useEffect(
    () => () => {
      request.current += 1;
    },
    [],
  );

  const showError = (text: string) => {
    setError(text);
    setErrorCount((n) => n + 1);
  };

  const start = async (address: string) => {
    const attempt = ++request.current;
    setError(null);
    setPending(address);
    let user: User;
    try {
      user = await browserSignIn(address);
    } catch (reason) {
      if (attempt !== request.current) return;
      setPending(null);
      const text = failureText(reason, SIGN_IN_UNFINISHED);
      if (text !== SIGN_IN_CANCELLED) showError(text);
      return;
    }
    if (attempt !== request.current) return;
    const signedInAs = typeof user.email === "string" ? user.email : "";
    if (signedInAs) rememberLastEmail(signedInAs);
    const note = signedInAs ? otherAccountNote(address, signedInAs) : null;
    toast.success(`Signed in as ${signedInAs}`, note ? { description: note, duration: OTHER_ACCOUNT_TOAST_MS } : undefined);
    signedIn.current(user);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const address = acceptableEmail(email);
    if (!address) {
      showError(EMAIL_REFUSED);
      return;
    }
    void start(address);
  };

  const useDifferentEmail = () => {
    request.current += 1;
    cancelBrowserSignIn().catch(() => {
      // The host forgets the attempt on its own when it times out.
    });
    setPending(null);
  };

  const oops = useOopsAfterErrors(errorCount);
  const mood: Mood = pending !== null ? "mail" : oops ? "oops" : "hello";

  return (
    <HudScreen className="bv-signin" data-phase={pending !== null ? "waiting" : "form"}>
      <ScreenBar logo="md">
        <span className="hud-label">Team chat</span>
        <ThemeButton />
      </ScreenBar>
      <main className="bv-screen-center">
        <MascotView mood={mood} className="bv-screen-mascot" />
        <section className="bv-screen-card" data-hud="panel">
          {pending !== null ? (
            <>
              <p className="hud-eyebrow">Check your browser</p>
              <ScreenTitle lead="Finish in your " bold="browser." />
              <p className="hud-lede">
                We opened Torvane in your browser for <b>{pending}</b>. Sign in there and press{" "}
                <b>Continue to the app</b> — this window picks it up.
              </p>
              <p className="bv-signin-waiting">
                <LoaderCircle aria-hidden="true" className="bv-spin" /> Waiting for the browser…
              </p>
              <div className="bv-screen-actions">
                <Button onClick={() => void start(pending)}>Open the browser again</Button>
                <Button variant="outline" onClick={useDifferentEmail}>
                  Use a different email
                </Button>
              </div>
            </>
          ) : (
            <form className="bv-signin-form" onSubmit={submit} noValidate>
              <p className="hud-eyebrow">Sign in with Torvane</p>
              <ScreenTitle lead="Squad " bold="up." />
              <p className="hud-lede">Your channels, DMs and velmos — with the same Torvane account.</p>
              <Label htmlFor="signin-email">Email</Label>
              <Input
                id="signin-email"
                type="email"
                autoComplete="username"
                placeholder="you@company.com"
                autoFocus
                spellCheck={false}
                value={email}
                onChange={(e) => setEmail(e.target.value)}
                aria-invalid={error !== null || undefined}
                aria-describedby={error !== null ? "signin-error" : undefined}
              />
              {error !== null && (
                <p id="signin-error" role="alert" className="hud-fault">
                  {error}
                </p>
              )}
              <Button type="submit" size="lg">
                Continue
              </Button>
              <p className="bv-signin-note">Opens your browser to sign in · password, Google and passkeys all work there</p>
            </form>
          )}
        </section>
      </main>
      <footer className="hud-foot bv-screen-foot">
        <span>Secure sign-in</span>
        <span>Kept in the OS credential store</span>
      </footer>
    </HudScreen>
  );
}
