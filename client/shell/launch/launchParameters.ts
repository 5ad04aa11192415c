// The session handoff code and invite code a launch address may carry: the query parameters
// `code` and `invite`, or the path of a web invite link ("/en/invite/CODE") that the service
// answers with this document.
import { inviteCodeFromWebInvitePath } from '../../chat/invites/inviteLinks';

export interface LaunchCodes {
  handoffCode: string | null;
  inviteCode: string | null;
}

function param(params: URLSearchParams, name: string): string | null {
  const value = params.get(name)?.trim();
  return value ? value : null;
}

/** Reads `code` and `invite` (else the web invite path) from an address; both absent when blank. */
export function readLaunchCodes(href: string): LaunchCodes {
  try {
    const url = new URL(href);
    return {
      handoffCode: param(url.searchParams, 'code'),
      inviteCode: param(url.searchParams, 'invite') ?? inviteCodeFromWebInvitePath(url.pathname),
    };
  } catch {
    return { handoffCode: null, inviteCode: null };
  }
}

/** The same address without `code` and `invite`, and at the root when it was a web invite path. */
export function withoutLaunchCodes(href: string): string {
  const url = new URL(href);
  url.searchParams.delete('code');
  url.searchParams.delete('invite');
  if (inviteCodeFromWebInvitePath(url.pathname) !== null) url.pathname = '/';
  return url.toString();
}

/** Reads the document's own address and, when it carried either code, removes both without reloading. */
export function takeLaunchCodes(): LaunchCodes {
  const codes = readLaunchCodes(window.location.href);
  if (codes.handoffCode || codes.inviteCode) {
    try {
      window.history.replaceState(window.history.state, '', withoutLaunchCodes(window.location.href));
    } catch {
      // The codes still act for this run.
    }
  }
  return codes;
}
