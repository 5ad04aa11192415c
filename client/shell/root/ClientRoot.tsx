// The client's root: restores the session, runs the start-up effects and picks the screen.
import { lazy, Suspense, useEffect, useLayoutEffect } from 'react';
import { currentDeepLinks, isInsideHost, onDeepLink } from '../../foundation/host';
import { t, useI18n } from '../../foundation/i18n';
import { useAuthStore } from '../../account/session';
import { actOnCodes, exchangeHandoff, firstDeepLinkCodes, openInvite, useLaunchCodeStore } from '../launch/launchCodes';
import { takeLaunchCodes } from '../launch/launchParameters';
import { ExternalLinkDialog } from '../links/ExternalLinkDialog';
import { removeStaticShell } from '../boot/staticShellTakeOver';
import { SignInScreen } from '../signin/SignInScreen';
import { SkipLinks } from './SkipLinks';
import { TitleBar } from '../titlebar/TitleBar';
import { ToastStack } from '../../ui/toasts/ToastStack';
import { toast } from '../../ui/toasts/toastStore';
import { UpdateScreen } from '../update/UpdateScreen';
import { listenForUpdaterProgress, useUpdateStore } from '../update/updateStore';
import { Workspace } from '../workspace/Workspace';
import { loadSignedInAreas, useSignedInAreas } from './signedInAreas';
import { LoadingCard } from '../workspace/LoadingCard';
import { runRootEffects, runSignedInEffects } from '../../foundation/app/rootHooks';
import '../app.css';
import '../formControls.css';

// The banner reads the hub's store, which comes with the signed-in areas.
const HubConnectionBanner = lazy(() => import('../connection/HubConnectionBanner'));

/** Releases a subscription that arrives after the view has gone. */
function subscribeWhileMounted(subscribe: () => Promise<() => void>, onFailure?: (error: unknown) => void): () => void {
  let disposed = false;
  let release: (() => void) | null = null;
  subscribe()
    .then((unlisten) => {
      if (disposed) unlisten();
      else release = unlisten;
    })
    .catch((error: unknown) => onFailure?.(error));
  return () => {
    disposed = true;
    release?.();
  };
}

function useStartupEffects(): void {
  useEffect(() => {
    useAuthStore.getState().initFromStorage();
  }, []);

  // The areas' own root effects (the tray mirror among them) run once the areas are in.
  const areasReady = useSignedInAreas((state) => state.ready);
  useEffect(() => (areasReady ? runRootEffects() : undefined), [areasReady]);
  useEffect(() => {
    loadSignedInAreas().catch(() => undefined);
  }, []);

  useEffect(() => {
    const release = subscribeWhileMounted(listenForUpdaterProgress);
    void useUpdateStore.getState().run();
    return release;
  }, []);

  useEffect(() => {
    const { handoffCode, inviteCode } = takeLaunchCodes();
    if (handoffCode) void exchangeHandoff(handoffCode, inviteCode);
    else if (inviteCode) useLaunchCodeStore.getState().setPendingInvite(inviteCode);
  }, []);

  useEffect(() => {
    if (!isInsideHost()) return;
    const failed = (error: unknown) => {
      console.warn('[app] deep link bootstrap failed', error);
      toast.error(t('app.updater.deepLinkFailed'));
    };
    const act = (urls: string[]) => {
      const codes = firstDeepLinkCodes(urls);
      if (codes) actOnCodes(codes);
    };
    return subscribeWhileMounted(async () => {
      const release = await onDeepLink(act);
      try {
        act(await currentDeepLinks());
      } catch (error) {
        failed(error);
      }
      return release;
    }, failed);
  }, []);
}

function usePendingInvite(isAuthenticated: boolean): void {
  const pendingInvite = useLaunchCodeStore((state) => state.pendingInvite);
  useEffect(() => {
    if (!isAuthenticated || !pendingInvite) return;
    useLaunchCodeStore.getState().setPendingInvite(null);
    void openInvite(pendingInvite);
  }, [isAuthenticated, pendingInvite]);
}

export function ClientRoot() {
  const isAuthenticated = useAuthStore((state) => state.isAuthenticated);
  const phase = useUpdateStore((state) => state.phase);
  const areasReady = useSignedInAreas((state) => state.ready);
  const { language } = useI18n();

  // Upper-casing and hyphenation follow the document's language (Turkish dotted İ only in Turkish).
  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  // The static first screen goes once the first frame is in place (the screens' own layout
  // effects, which take over what was typed, run before this one).
  useLayoutEffect(() => removeStaticShell(), []);

  useStartupEffects();
  usePendingInvite(isAuthenticated && areasReady);
  useEffect(() => (isAuthenticated && areasReady ? runSignedInEffects() : undefined), [isAuthenticated, areasReady]);
  // Signing in needs the areas; a failed load says so and is tried again on the next sign-in.
  useEffect(() => {
    if (isAuthenticated) loadSignedInAreas().catch(() => toast.error(t('errors.common.network')));
  }, [isAuthenticated]);

  return (
    <div className="app">
      {isAuthenticated && phase === 'idle' && <SkipLinks />}
      <TitleBar />
      {isAuthenticated && areasReady && (
        <Suspense fallback={null}>
          <HubConnectionBanner />
        </Suspense>
      )}
      <main className="app__stage">
        {phase !== 'idle' ? <UpdateScreen /> : !isAuthenticated ? <SignInScreen /> : areasReady ? <Workspace /> : <LoadingCard />}
      </main>
      <ExternalLinkDialog />
      <ToastStack />
    </div>
  );
}
