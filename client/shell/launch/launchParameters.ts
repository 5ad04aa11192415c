// The session handoff code and invite code a launch address may carry.

export interface LaunchCodes {
  handoffCode: string | null;
  inviteCode: string | null;
}

function param(params: URLSearchParams, name: string): string | null {
  const value = params.get(name)?.trim();
  return value ? value : null;
}

/** Reads `code` and `invite` from an address; both are absent when blank. */
export function readLaunchCodes(href: string): LaunchCodes {
  try {
    const url = new URL(href);
    return { handoffCode: param(url.searchParams, 'code'), inviteCode: param(url.searchParams, 'invite') };
  } catch {
    return { handoffCode: null, inviteCode: null };
  }
}

/** The same address without `code` and `invite`. */
export function withoutLaunchCodes(href: string): string {
  const url = new URL(href);
  url.searchParams.delete('code');
  url.searchParams.delete('invite');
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
