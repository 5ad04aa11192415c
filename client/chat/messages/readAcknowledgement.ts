// Tells the service how far the user has read a channel: once the window is at its end, the last
// loaded message is acknowledged. One request per message id is in flight at a time; when it ends
// and newer messages arrived meanwhile, the next one follows. Each id is sent once: the service's
// answer may name a later marker (its position never moves back, and the message it names may have
// been deleted since), which is no reason to send the same id again.
import type { ChannelReadState } from './messageRecords';

export interface ReadAcknowledgementDeps {
  updateReadState(channelId: string, lastReadMessageId: string): Promise<ChannelReadState>;
  applySnapshot(snapshot: ChannelReadState): void;
}

export interface WindowPosition {
  lastMessageId: string | null;
  atBottom: boolean;
}

export class ReadAcknowledger {
  private position: WindowPosition = { lastMessageId: null, atBottom: false };
  private acknowledgedId: string | null;
  private inFlightId: string | null = null;
  private disposed = false;

  constructor(
    private readonly channelId: string,
    private readonly deps: ReadAcknowledgementDeps,
    lastReadMessageId: string | null,
  ) {
    this.acknowledgedId = lastReadMessageId;
  }

  /** Records where the window stands and acknowledges when it is at the end. */
  update(position: WindowPosition): void {
    this.position = position;
    this.acknowledge();
  }

  /** The window went away: nothing is chained any more. */
  dispose(): void {
    this.disposed = true;
  }

  private acknowledge(): void {
    const { lastMessageId, atBottom } = this.position;
    if (this.disposed || !lastMessageId || !atBottom) return;
    if (this.inFlightId !== null || lastMessageId === this.acknowledgedId) return;
    this.inFlightId = lastMessageId;
    this.deps.updateReadState(this.channelId, lastMessageId).then(
      (snapshot) => {
        if (!this.disposed) this.deps.applySnapshot(snapshot);
        this.acknowledgedId = lastMessageId;
        this.inFlightId = null;
        this.acknowledge();
      },
      () => {
        // Retried on the next scroll or new message, not at once: chaining after a failure would
        // hammer a failing service in a tight loop.
        this.inFlightId = null;
      },
    );
  }
}
