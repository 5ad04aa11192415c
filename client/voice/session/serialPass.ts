// One pass at a time: a request while a pass runs joins it and makes it loop once more, so the
// work never overlaps and the last request always wins.
export interface SerialPass {
  /** Starts a pass or extends the running one; resolves when the pass ends. */
  request(): Promise<void>;
  /** Drops a pending extra iteration (the session ended). */
  cancelPending(): void;
  running(): boolean;
}

export function createSerialPass(step: () => Promise<void>, shouldContinue: () => boolean): SerialPass {
  let pending = false;
  let current: Promise<void> | null = null;
  return {
    request() {
      pending = true;
      if (current) return current;
      current = (async () => {
        try {
          while (pending) {
            pending = false;
            if (!shouldContinue()) break;
            await step();
          }
        } finally {
          current = null;
        }
      })();
      return current;
    },
    cancelPending() {
      pending = false;
    },
    running: () => current !== null,
  };
}
