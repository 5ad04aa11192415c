// The client's root: restores the session, runs the start-up effects and picks the screen.
import { useEffect } from 'react';
import { currentDeepLinks, isInsideHost, onDeepLink } from '../../foundation/host';
import { t, useI18n } from '../../foundation/i18n';
import { useAuthStore } from '../../account/session';
import { ConnectionBanner } from '../connection/ConnectionBanner';
import { actOnCodes, exchangeHandoff, firstDeepLinkCodes, openInvite, useLaunchCodeStore } from '../launch/launchCodes';
import { takeLaunchCodes } from '../launch/launchParameters';
import { ExternalLinkDialog } from '../links/ExternalLinkDialog';
import { SignInScreen } from '../signin/SignInScreen';
import { SkipLinks } from './SkipLinks';
import { TitleBar } from '../titlebar/TitleBar';
import { ToastStack } from '../../ui/toasts/ToastStack';
import { toast } from '../../ui/toasts/toastStore';
import { UpdateScreen } from '../update/UpdateScreen';
import { listenForUpdaterProgress, useUpdateStore } from '../update/updateStore';
import { Workspace } from '../workspace/Workspace';
import { useHubStatus } from './hubStatus';
import { runRootEffects, runSignedInEffects } from '../../foundation/app/rootHooks';
import '../app.css';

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

  useEffect(() => runRootEffects(), []);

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
  const hubStatus = useHubStatus();
  const { language } = useI18n();

  // Upper-casing and hyphenation follow the document's language (Turkish dotted İ only in Turkish).
  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  useStartupEffects();
  usePendingInvite(isAuthenticated);
  useEffect(() => (isAuthenticated ? runSignedInEffects() : undefined), [isAuthenticated]);

  return (
    <div className="app">
      {isAuthenticated && phase === 'idle' && <SkipLinks />}
      <TitleBar />
      {isAuthenticated && <ConnectionBanner status={hubStatus} />}
      <main className="app__stage">
        {phase !== 'idle' ? <UpdateScreen /> : isAuthenticated ? <Workspace /> : <SignInScreen />}
      </main>
      <ExternalLinkDialog />
      <ToastStack />
    </div>
  );
}
