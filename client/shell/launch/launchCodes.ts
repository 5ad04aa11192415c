// Acting on handoff and invite codes from the launch address and from deep links: each code once
// per run, a failed one forgotten so it can be tried again, an invite kept until sign-in.
import { create } from 'zustand';
import { authApi, errorMessage } from '../../account/api';
import { useAuthStore } from '../../account/session';
import { toast } from '../../ui/toasts/toastStore';

export interface DeepLinkCodes {
  handoffCode: string | null;
  inviteCode: string | null;
}

const presentOrNull = (value: string | null | undefined): string | null => {
  const trimmed = value?.trim() ?? '';
  return trimmed === '' ? null : trimmed;
};

function decodedPath(path: string): string {
  try {
    return decodeURIComponent(path);
  } catch {
    return path;
  }
}

/**
 * "murmika://auth?code=…&invite=…" and "murmika://invite/CODE". The invite code is the whole path
 * without its leading slashes (so a code with a slash stays whole). Engines that parse the host of
 * a custom scheme into the path ("//invite/CODE") are read the same way.
 */
function parseDeepLink(url: string): DeepLinkCodes | null {
  try {
    const parsed = new URL(url);
    if (parsed.protocol !== 'murmika:') return null;
    let host = parsed.hostname.toLowerCase();
    let path = parsed.pathname.replace(/^\/+/, '');
    if (host === '') {
      const slash = path.indexOf('/');
      host = (slash < 0 ? path : path.slice(0, slash)).toLowerCase();
      path = slash < 0 ? '' : path.slice(slash + 1).replace(/^\/+/, '');
    }
    if (host === 'auth') {
      return { handoffCode: presentOrNull(parsed.searchParams.get('code')), inviteCode: presentOrNull(parsed.searchParams.get('invite')) };
    }
    if (host === 'invite') return { handoffCode: null, inviteCode: presentOrNull(decodedPath(path)) };
    return null;
  } catch {
    return null;
  }
}

export function firstDeepLinkCodes(urls: readonly string[]): DeepLinkCodes | null {
  for (const url of urls) {
    const codes = parseDeepLink(url);
    if (codes && (codes.handoffCode || codes.inviteCode)) return codes;
  }
  return null;
}

interface LaunchCodeState {
  pendingInvite: string | null;
  setPendingInvite: (code: string | null) => void;
}

export const useLaunchCodeStore = create<LaunchCodeState>()((set) => ({
  pendingInvite: null,
  setPendingInvite: (pendingInvite) => set({ pendingInvite }),
}));

const handledHandoffCodes = new Set<string>();
const handledInviteCodes = new Set<string>();

export async function openInvite(code: string): Promise<void> {
  if (handledInviteCodes.has(code)) return;
  handledInviteCodes.add(code);
  try {
    // The invite flow belongs to the chat area, which loads with the signed-in areas.
    const { joinInvite } = await import('../../chat/invites/inviteJoin');
    await joinInvite(code);
  } catch {
    handledInviteCodes.delete(code);
  }
}

/** An invite opens at once for a signed-in user, else waits for sign-in. */
export function openOrKeepInvite(code: string): void {
  if (useAuthStore.getState().isAuthenticated) void openInvite(code);
  else useLaunchCodeStore.getState().setPendingInvite(code);
}

export async function exchangeHandoff(code: string, inviteCode: string | null): Promise<void> {
  if (handledHandoffCodes.has(code)) return;
  handledHandoffCodes.add(code);
  try {
    const auth = await authApi.exchangeHandoff(code);
    useAuthStore.getState().setAuth(auth.user, auth.accessToken, auth.refreshToken);
    if (inviteCode) await openInvite(inviteCode);
  } catch (error) {
    handledHandoffCodes.delete(code);
    toast.error(errorMessage(error, 'app.handoff.failed'));
  }
}

export function actOnCodes(codes: DeepLinkCodes): void {
  if (codes.handoffCode) void exchangeHandoff(codes.handoffCode, codes.inviteCode);
  else if (codes.inviteCode) openOrKeepInvite(codes.inviteCode);
}

export function resetHandledCodesForTesting(): void {
  handledHandoffCodes.clear();
  handledInviteCodes.clear();
  useLaunchCodeStore.setState({ pendingInvite: null });
}
