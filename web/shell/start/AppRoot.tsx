import { Suspense, useCallback, useEffect, useRef, useState } from "react";
import { listWorkspaces, UNAUTHORIZED_EVENT } from "../../core/api";
import { drafts } from "../../core/drafts";
import { failureText } from "../../core/failure";
import { authSession, authSignOut } from "../../core/host";
import { clearLocalCache, LocalCache } from "../../core/localCache";
import { outbox } from "../../core/outbox";
import type { User, Workspace } from "../../core/records";
import { TooltipProvider } from "../../ui/primitives/overlays";
import { AccessScreen } from "../signin/AccessScreen";
import { ChatLoadBoundary, LazyChatRoot, loadChat } from "./chatLoader";
import { lastSession } from "../signin/lastSession";
import { OfflineScreen } from "../signin/OfflineScreen";
import {
  forgetWorkspaceObject,
  readRememberedId,
  readRememberedSession,
  readRememberedWorkspace,
  rememberWorkspace,
  WORKSPACE_OBJECT_KEY,
} from "../signin/remembered";
import { readStored } from "../../ui/storage";
import { SignInScreen } from "../signin/SignInScreen";
import { WorkspacePicker } from "../signin/WorkspacePicker";

/** Shown when the chat's own script cannot be loaded. */
const CHAT_FAILED_TEXT = "Could not open chat.";

/** While offline, the session is checked again this often. */
export const RETRY_EVERY_MS = 10_000;
/** A retry from the offline screen stays visible at least this long. */
export const RETRY_FLOOR_MS = 700;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** State that callbacks read after an await: kept in step with the rendered state. */
function useMirroredState<T>(initial: T): [T, (next: T) => void, { readonly current: T }] {
  const [value, setValue] = useState(initial);
  const mirror = useRef(initial);
  const set = useCallback((next: T) => {
    mirror.current = next;
    setValue(next);
  }, []);
  return [value, set, mirror];
}

/** The top of the client: session, sign-in, workspace choice, then the workspace. */
export function AppRoot() {
  const [user, setUser, userRef] = useMirroredState<User | null>(null);
  const [workspace, setWorkspace, workspaceRef] = useMirroredState<Workspace | null>(null);
  const [offline, setOffline, offlineRef] = useMirroredState(false);
  const [switching, setSwitching, switchingRef] = useMirroredState(false);
  // The chat shows the last session's snapshot while the session check gets no answer.
  const [unconfirmed, setUnconfirmed, unconfirmedRef] = useMirroredState(false);
  const [loading, setLoading] = useState(true);
  const [offlineReason, setOfflineReason] = useState<string | null>(null);
  // The user whose restored workspace the workspace list still has to confirm.
  const verifyMark = useRef<string | null>(null);
  // One session check at a time; a check whose generation is gone has its answer dropped.
  const checks = useRef({ running: false, generation: 0 });

  /** What a refused token means here: nobody is signed in, and what was stored for them goes. */
  const signOutLocally = useCallback(() => {
    // A verification still out must not judge the next sign-in's choice.
    verifyMark.current = null;
    setUnconfirmed(false);
    setUser(null);
    setWorkspace(null);
    // Unsent messages and drafts stay stored for this user's next sign-in.
    outbox.unbind();
    drafts.unbind();
    void clearLocalCache({ reason: "unauthorized" });
  }, [setUser, setWorkspace, setUnconfirmed]);

  const checkSession = useCallback(async () => {
    const state = checks.current;
    if (state.running) return;
    state.running = true;
    const generation = ++state.generation;
    setLoading(true);
    const floor = offlineRef.current ? wait(RETRY_FLOOR_MS) : null;
    const [answer] = await Promise.allSettled([authSession(), floor]);
    if (generation !== state.generation) return;
    if (answer.status === "fulfilled") {
      state.running = false;
      const found = answer.value ?? null;
      if (unconfirmedRef.current) {
        setUnconfirmed(false);
        if (!found) {
          // The service answered at last and no longer takes the token.
          signOutLocally();
          setOffline(false);
          setOfflineReason(null);
          setLoading(false);
          return;
        }
        // Another account than the last session's: its workspace is not this one's.
        if (found.id !== userRef.current?.id) setWorkspace(null);
      }
      setUser(found);
      if (found && !switchingRef.current) {
        const restored = readRememberedWorkspace(found.id);
        if (restored) {
          if (!workspaceRef.current) setWorkspace(restored);
          verifyMark.current = found.id;
        }
      }
      setOffline(false);
      setOfflineReason(null);
    } else {
      // No answer (not a refusal): the last session opens from its snapshot, when one is
      // stored, and waits for the service like the chat does; with nothing stored, "No signal".
      if (!userRef.current && !switchingRef.current) {
        const last = await lastSession();
        if (generation !== state.generation) return;
        if (last && !userRef.current) {
          setUser(last.user);
          setWorkspace(last.workspace);
          setUnconfirmed(true);
        }
      }
      state.running = false;
      setOffline(true);
      setOfflineReason(failureText(answer.reason, null));
    }
    setLoading(false);
  }, [offlineRef, switchingRef, workspaceRef, userRef, unconfirmedRef, setUser, setWorkspace, setOffline, setUnconfirmed, signOutLocally]);

  /** Drops the answer of a check in flight; whatever made it stale decides the screen. */
  const dropRunningCheck = useCallback(() => {
    const state = checks.current;
    state.generation += 1;
    if (!state.running) return;
    state.running = false;
    setLoading(false);
  }, []);

  const chooseWorkspace = useCallback(
    (next: Workspace | null) => {
      verifyMark.current = null;
      setWorkspace(next);
      rememberWorkspace(next, userRef.current);
    },
    [setWorkspace, userRef],
  );

  // One sign-out at a time: a second press joins the one under way.
  const signingOut = useRef<Promise<void> | null>(null);
  const signOut = useCallback(() => {
    signingOut.current ??= (async () => {
      const leaving = userRef.current?.id ?? "";
      // From here on nothing is sent or written for this user: what was queued is given up.
      outbox.unbind();
      drafts.unbind({ flush: false });
      try {
        await authSignOut();
      } catch {
        // Signed out here whatever the host says.
      }
      await clearLocalCache({ reason: "signOut", userId: leaving });
      forgetWorkspaceObject();
      verifyMark.current = null;
      setUnconfirmed(false);
      setUser(null);
      setWorkspace(null);
    })().finally(() => {
      signingOut.current = null;
    });
    return signingOut.current;
  }, [userRef, setUser, setWorkspace, setUnconfirmed]);

  useEffect(() => {
    void checkSession();
    return dropRunningCheck;
  }, [checkSession, dropRunningCheck]);

  useEffect(() => {
    if (!offline) return;
    const retry = () => void checkSession();
    const timer = setInterval(retry, RETRY_EVERY_MS);
    window.addEventListener("online", retry);
    return () => {
      clearInterval(timer);
      window.removeEventListener("online", retry);
    };
  }, [offline, checkSession]);

  useEffect(() => {
    const unauthorized = () => {
      dropRunningCheck();
      signOutLocally();
    };
    window.addEventListener(UNAUTHORIZED_EVENT, unauthorized);
    return () => window.removeEventListener(UNAUTHORIZED_EVENT, unauthorized);
  }, [dropRunningCheck, signOutLocally]);

  // A workspace restored from storage stays open only if the account still has it.
  useEffect(() => {
    if (!user || !workspaceRef.current || verifyMark.current !== user.id) return;
    const userId = user.id;
    let current = true;
    listWorkspaces().then(
      (list) => {
        if (!current || verifyMark.current !== userId || !Array.isArray(list)) return;
        verifyMark.current = null;
        // Only an open workspace is judged; nothing open, nothing to close.
        const open = workspaceRef.current;
        if (open && !list.some((w) => w?.id === open.id)) chooseWorkspace(null);
      },
      () => {
        // The restored workspace stays; its own load will tell.
      },
    );
    return () => {
      current = false;
    };
  }, [user, workspaceRef, chooseWorkspace]);

  // Somebody is signed in, or a workspace is remembered from the last run (it goes at sign-out):
  // the chat's script comes while the session check or the picker runs.
  const likelySignedIn = user !== null || readStored(WORKSPACE_OBJECT_KEY) !== null;
  useEffect(() => {
    if (likelySignedIn) {
      loadChat().catch(() => {
        // The chat's own mount tries again and shows the failure.
      });
      const last = readRememberedSession();
      if (last) new LocalCache(last.userId, last.workspace.id).readAhead();
    }
  }, [likelySignedIn]);

  let screen;
  if (user && workspace && (unconfirmed || !(loading || offline))) {
    const onSwitch = () => {
      setSwitching(true);
      chooseWorkspace(null);
    };
    const starting = <OfflineScreen offline={false} retrying reason={null} onRetry={() => {}} />;
    screen = (
      <ChatLoadBoundary
        key={`${user.id}:${workspace.id}`}
        fallback={(retry) => (
          <AccessScreen
            reason={{ kind: "error", message: CHAT_FAILED_TEXT }}
            workspace={workspace}
            onSwitch={onSwitch}
            onSignOut={signOut}
            onRetry={retry}
          />
        )}
      >
        <Suspense fallback={starting}>
          <LazyChatRoot user={user} workspace={workspace} onSwitch={onSwitch} onSignOut={signOut} />
        </Suspense>
      </ChatLoadBoundary>
    );
  } else if (loading || offline) {
    screen = (
      <OfflineScreen offline={offline} retrying={loading} reason={offlineReason} onRetry={() => void checkSession()} />
    );
  } else if (user) {
    screen = (
      <WorkspacePicker
        key={user.id}
        user={user}
        remembered={readRememberedId()}
        autoPick={!switching}
        onPick={(picked) => {
          setSwitching(false);
          chooseWorkspace(picked);
        }}
        onSignOut={signOut}
      />
    );
  } else {
    screen = <SignInScreen onSignedIn={setUser} />;
  }

  return <TooltipProvider delayDuration={300}>{screen}</TooltipProvider>;
}
