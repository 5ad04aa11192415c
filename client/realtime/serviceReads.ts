// The few service calls hub handling makes outside the REST client, through the authorised fetch:
// reloads after events, read reports, and the quiet presence announcement.
import { normalizeFriendsOverview, type ConversationSummary, type FriendsOverview } from '../account/records';
import { authorizedFetch, SHORT_MIN_VALIDITY_SECONDS } from '../account/session';
import { apiBase } from '../foundation/config/endpoints';
import type { HubReloads } from './events/hubEventContext';

const JSON_HEADERS = { 'Content-Type': 'application/json' };

async function readJson(path: string): Promise<unknown> {
  try {
    const response = await authorizedFetch(apiBase() + path, { method: 'GET', headers: JSON_HEADERS });
    if (!response || !response.ok) return null;
    return (await response.json()) as unknown;
  } catch {
    return null;
  }
}

function isSummary(value: unknown): value is ConversationSummary {
  return typeof value === 'object' && value !== null && typeof (value as { id?: unknown }).id === 'string';
}

export const hubReloads: HubReloads = {
  async friendsOverview(): Promise<FriendsOverview | null> {
    const body = await readJson('/friends');
    return body === null ? null : normalizeFriendsOverview(body);
  },
  async conversationSummary(conversationId: string): Promise<ConversationSummary | null> {
    const body = await readJson('/conversations/' + encodeURIComponent(conversationId));
    return isSummary(body) ? body : null;
  },
  reportNotificationRead(notificationId: string): void {
    void authorizedFetch(
      apiBase() + '/notifications/read',
      { method: 'POST', headers: JSON_HEADERS, body: JSON.stringify({ notificationIds: [notificationId] }) },
      { minValiditySeconds: SHORT_MIN_VALIDITY_SECONDS },
    ).catch(() => undefined);
  },
};

/** PATCH "/users/me" with the status; any failure is left to the next (re)connection. */
export async function announceStatusQuietly(body: { status: string }): Promise<void> {
  await authorizedFetch(apiBase() + '/users/me', {
    method: 'PATCH',
    headers: JSON_HEADERS,
    body: JSON.stringify(body),
  });
}
