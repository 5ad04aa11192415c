// Reading a JSON Web Token's expiry. A token whose claims cannot be read never counts as expiring:
// the service's 401 is then what triggers a refresh.
const PAYLOAD_SEGMENT = 1;

function decodeBase64Url(segment: string): string {
  const base64 = segment.replace(/-/g, '+').replace(/_/g, '/');
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

/** Expiry in seconds since the epoch, or null when the token does not say. */
export function tokenExpiry(token: string): number | null {
  const segment = token.split('.')[PAYLOAD_SEGMENT];
  if (!segment) return null;
  try {
    const claims: unknown = JSON.parse(decodeBase64Url(segment));
    if (typeof claims !== 'object' || claims === null) return null;
    const exp = (claims as { exp?: unknown }).exp;
    return typeof exp === 'number' && Number.isFinite(exp) ? exp : null;
  } catch {
    return null;
  }
}

export function expiresWithin(token: string, seconds: number, nowMs: number = Date.now()): boolean {
  const expiry = tokenExpiry(token);
  if (expiry === null) return false;
  return expiry - nowMs / 1000 <= seconds;
}
