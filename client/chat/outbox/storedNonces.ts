// Rows whose message is already in a history (answer, hub event, page or catch-up, in any tab)
// leave the outbox at once, so a message is never shown twice.
import type { AnyMessage } from '../messages/messageRecords';
import type { OutboxEntry } from './outboxEntries';

/** Only the newest messages can answer a pending row. */
const SCAN_DEPTH = 100;

export function storedNonces(
  entries: readonly OutboxEntry[],
  historyOf: (entry: OutboxEntry) => readonly AnyMessage[] | undefined,
): string[] {
  const found: string[] = [];
  const scanned = new Map<readonly AnyMessage[], Set<string>>();
  for (const entry of entries) {
    const history = historyOf(entry);
    if (!history || history.length === 0) continue;
    let nonces = scanned.get(history);
    if (!nonces) {
      nonces = new Set();
      for (let index = history.length - 1; index >= Math.max(0, history.length - SCAN_DEPTH); index -= 1) {
        const nonce = history[index]?.nonce;
        if (nonce) nonces.add(nonce);
      }
      scanned.set(history, nonces);
    }
    if (nonces.has(entry.nonce)) found.push(entry.nonce);
  }
  return found;
}
