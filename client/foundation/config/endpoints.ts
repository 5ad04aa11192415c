// Service endpoints, fixed when the client is built. In a plain browser the page may be served by
// a local service on any port: a build whose API origin is empty or a loopback address then
// talks to the page's own origin, so one build works against every local service.

const API_PREFIX = '/api';
const HUB_PATH = '/hubs/chat';

export interface BuildSettings {
  apiOrigin: string;
  webOrigin: string;
  updateManifestUrl: string;
  updatePublicKey: string;
}

export function buildSettings(): BuildSettings {
  const env = import.meta.env;
  return {
    apiOrigin: (env.MURMIKA_API_ORIGIN ?? '').trim(),
    webOrigin: (env.MURMIKA_WEB_ORIGIN ?? '').trim(),
    updateManifestUrl: (env.MURMIKA_UPDATE_MANIFEST_URL ?? '').trim(),
    updatePublicKey: (env.MURMIKA_UPDATE_PUBLIC_KEY ?? '').trim(),
  };
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]', '::1']);

function isLoopbackOrigin(origin: string): boolean {
  try {
    return LOOPBACK_HOSTS.has(new URL(origin).hostname);
  } catch {
    return false;
  }
}

function pageOrigin(): string | null {
  if (typeof window === 'undefined') return null;
  const { protocol, origin } = window.location;
  return protocol === 'http:' || protocol === 'https:' ? origin : null;
}

function stripTrailingSlash(origin: string): string {
  return origin.replace(/\/+$/, '');
}

/**
 * The origin of the service's API. `servedFromPage` is the page's http(s) origin when the
 * document did not come from the desktop host.
 */
export function resolveApiOrigin(configured: string, servedFromPage: string | null): string {
  const trimmed = stripTrailingSlash(configured.trim());
  if (servedFromPage && (trimmed === '' || isLoopbackOrigin(trimmed))) return servedFromPage;
  return trimmed;
}

export function apiOrigin(): string {
  return resolveApiOrigin(buildSettings().apiOrigin, pageOrigin());
}

export function apiBase(): string {
  return apiOrigin() + API_PREFIX;
}

export function hubUrl(): string {
  return apiOrigin() + HUB_PATH;
}

export function webOrigin(): string {
  const configured = stripTrailingSlash(buildSettings().webOrigin);
  return configured === '' ? (pageOrigin() ?? '') : configured;
}

/** The updater runs only in builds that know where updates come from and how they are signed. */
export function updaterSettings(): { manifestUrl: string; publicKey: string } | null {
  const { updateManifestUrl, updatePublicKey } = buildSettings();
  if (updateManifestUrl === '' || updatePublicKey === '') return null;
  return { manifestUrl: updateManifestUrl, publicKey: updatePublicKey };
}

export const APP_VERSION = '0.1.0';
