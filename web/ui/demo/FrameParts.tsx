// Gallery sections for the frame look: the frame parts of framed screens,
// tabs and progress, dialogs, and a sample conversation in the chat's classes.
import { useState } from "react";
import { ArrowRightIcon } from "lucide-react";
import { Card, Input } from "../primitives/basic";
import { Button } from "../primitives/button";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
} from "../primitives/dialog";
import { Progress, Tabs, TabsContent, TabsList, TabsTrigger } from "../primitives/tabs";
import "../../conversation/markup/markup.css";
import "../../conversation/composer/composer.css";

const RING_R = 44;
const RING_C = 2 * Math.PI * RING_R;

function Ring({ value }: { value: number }) {
  return (
    <div className="hud-ring" role="progressbar" aria-valuenow={value} aria-valuemin={0} aria-valuemax={100}>
      <svg width="104" height="104" viewBox="0 0 104 104" aria-hidden="true">
        <circle cx="52" cy="52" r={RING_R} />
        <circle cx="52" cy="52" r={RING_R} strokeDasharray={RING_C} strokeDashoffset={RING_C * (1 - value / 100)} />
      </svg>
      <span>{value}</span>
    </div>
  );
}

const STEPS = [
  { eyebrow: "Step 01", title: "Sign in", phase: "done" },
  { eyebrow: "Step 02", title: "Choose a workspace", current: true },
  { eyebrow: "Step 03", title: "Say hello" },
];

export function FrameParts() {
  const [tab, setTab] = useState("messages");
  return (
    <div className="bv-gallery-frame">
      <Card className="bv-gallery-card">
        <div className="bv-gallery-row">
          <div>
            <div className="hud-eyebrow">
              <span className="rec">● rec</span> Telemetry
            </div>
            <h2 className="hud-title">
              Frame <b>parts</b>
            </h2>
            <p className="hud-lede">Every part a framed screen composes.</p>
          </div>
          <Ring value={68} />
          <div className="hud-avatar bv-gallery-avatar" />
          <div className="hud-avatar bv-gallery-avatar" data-live="" />
          <div className="hud-pips" aria-label="Signal 3 of 5">
            {[0, 1, 2, 3, 4].map((i) => (
              <span key={i} data-on={i < 3 ? "" : undefined} />
            ))}
          </div>
        </div>
        <div className="bv-gallery-row bv-gallery-pair">
          <div className="hud-auth-panel bv-gallery-auth">
            <b>Velmo</b>
            <p>Sign in once: the token stays in the system's keyring.</p>
          </div>
          <div className="hud-readout bv-gallery-grow">
            <div>
              <span className="hud-label">Messages</span>
              <div data-hud="value">1,204</div>
            </div>
            <div>
              <span className="hud-label">Channels</span>
              <div data-hud="value">18</div>
            </div>
            <div>
              <span className="hud-label">Online</span>
              <div data-hud="value">7</div>
            </div>
          </div>
        </div>
        <div className="bv-gallery-row">
          <ol className="bv-gallery-steps">
            {STEPS.map((s) => (
              <li key={s.title} data-hud="step" data-phase={s.phase} data-current={s.current ? "" : undefined}>
                <span data-hud="step-mark">{s.phase === "done" ? "✓" : STEPS.indexOf(s) + 1}</span>
                <div>
                  <div data-hud="step-eyebrow">{s.eyebrow}</div>
                  <div data-hud="step-title">{s.title}</div>
                </div>
                <span data-hud="step-rail" />
              </li>
            ))}
          </ol>
          <div className="bv-gallery-column">
            <Input className="hud-code" aria-label="Code" defaultValue="4821" />
            <div className="hud-field">
              <Input aria-label="Workspace address" defaultValue="torvane.dev/crew" />
              <Button size="icon-sm" aria-label="Go">
                <ArrowRightIcon />
              </Button>
            </div>
            <div className="hud-or">or</div>
            <div className="hud-fault">The code has run out. Ask for a new one.</div>
            <div className="hud-note">A new code is on its way.</div>
            <div className="hud-foot">Torvane · build 0.4.1</div>
          </div>
        </div>
        <div className="bv-gallery-row">
          <Tabs value={tab} onValueChange={setTab} className="bv-gallery-grow">
            <TabsList aria-label="Conversation">
              <TabsTrigger value="messages">Messages</TabsTrigger>
              <TabsTrigger value="files">Files and links</TabsTrigger>
              <TabsTrigger value="pins">Pins</TabsTrigger>
            </TabsList>
            <TabsContent value={tab}>
              <Progress value={42} aria-label="Upload" className="bv-gallery-progress" />
            </TabsContent>
          </Tabs>
        </div>
        <div className="bv-gallery-row">
          <Dialog>
            <DialogTrigger asChild>
              <Button variant="outline">New channel</Button>
            </DialogTrigger>
            <DialogContent>
              <DialogHeader>
                <DialogTitle>New channel</DialogTitle>
                <DialogDescription>Channels are where the crew talks about one thing.</DialogDescription>
              </DialogHeader>
              <Input aria-label="Name" placeholder="e.g. launch-plan" />
              <DialogFooter>
                <Button>Create channel</Button>
              </DialogFooter>
            </DialogContent>
          </Dialog>
          <AlertDialog>
            <AlertDialogTrigger asChild>
              <Button variant="outline">Delete message</Button>
            </AlertDialogTrigger>
            <AlertDialogContent>
              <AlertDialogHeader>
                <AlertDialogTitle>Delete message?</AlertDialogTitle>
                <AlertDialogDescription>It goes for everyone in the conversation.</AlertDialogDescription>
              </AlertDialogHeader>
              <AlertDialogFooter>
                <AlertDialogCancel>Cancel</AlertDialogCancel>
                <AlertDialogAction variant="destructive">Delete</AlertDialogAction>
              </AlertDialogFooter>
            </AlertDialogContent>
          </AlertDialog>
        </div>
      </Card>
    </div>
  );
}

/** A few rows of a conversation in the chat's own classes and states. */
export function SampleConversation() {
  return (
    <div className="bv-gallery-conv" data-gallery-conv="">
      <div className="bv-day">
        <span>Today</span>
      </div>
      <div className="bv-msg" data-pinned="">
        <div className="bv-msg-main">
          <b>Ben Okafor</b> <time className="bv-msg-time">09:12</time>
          <div>
            Deploy notes are in <span className="bv-link">docs.torvane.dev/deploy</span>; run <code className="bv-code">make ship</code>.
          </div>
          <div className="bv-reactions">
            <button className="bv-reaction" data-mine="">
              👍 3
            </button>
            <button className="bv-reaction">🚀 1</button>
          </div>
          <button className="bv-thread-link">
            2 replies <span className="bv-thread-new">1 new</span>
          </button>
        </div>
      </div>
      <div className="bv-new">New</div>
      <div className="bv-msg">
        <div className="bv-msg-main">
          <b>Ben Okafor</b> <time className="bv-msg-time">09:14</time>
          <div>
            <span className="bv-mention" data-me="">
              @ana
            </span>{" "}
            can you look at the release checklist?
          </div>
          <ul className="bv-list">
            <li>sign the package</li>
            <li>publish the feed</li>
          </ul>
        </div>
      </div>
      <div className="bv-msg" data-compact="">
        <div className="bv-msg-main">
          <time className="bv-msg-time">09:14</time> And the change log.
        </div>
      </div>
      <div className="bv-msg" data-pending="failed">
        <div className="bv-msg-main">
          <b>Ana Silva</b> <time className="bv-msg-time">09:15</time>
          <div>On it.</div>
        </div>
      </div>
      <div className="bv-typing" data-on="">
        <span className="bv-typing-dots" aria-hidden="true">
          <i />
          <i />
          <i />
        </span>
        <span className="bv-typing-text">
          <b>Ben</b> is typing
        </span>
      </div>
    </div>
  );
}
