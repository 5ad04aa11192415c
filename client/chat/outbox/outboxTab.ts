// This tab as the outbox knows it: an id that other tabs can see is alive (a held lock named by
// it), so the rows of a closed or reloaded tab are taken over and no row is sent by two tabs.
const TAB_LOCK_PREFIX = 'murmika.tab:';

export const outboxTabId: string = crypto.randomUUID();

interface LockManagerLike {
  request(name: string, callback: () => Promise<void>): Promise<void>;
  query(): Promise<{ held?: { name?: string }[] }>;
}

function lockManager(): LockManagerLike | null {
  const locks = (navigator as Navigator & { locks?: LockManagerLike }).locks;
  return locks && typeof locks.query === 'function' ? locks : null;
}

let holding = false;

/** Holds this tab's lock for as long as the tab lives. */
export function announceTab(): void {
  const locks = lockManager();
  if (!locks || holding) return;
  holding = true;
  void locks
    .request(TAB_LOCK_PREFIX + outboxTabId, () => new Promise<void>(() => undefined))
    .catch(() => {
      holding = false;
    });
}

/** Ids of the open tabs; without the lock interface only this one is known. */
export async function aliveTabs(): Promise<ReadonlySet<string>> {
  const locks = lockManager();
  const alive = new Set<string>([outboxTabId]);
  if (!locks) return alive;
  const snapshot = await locks.query();
  for (const lock of snapshot.held ?? []) {
    if (lock.name?.startsWith(TAB_LOCK_PREFIX)) alive.add(lock.name.slice(TAB_LOCK_PREFIX.length));
  }
  return alive;
}
