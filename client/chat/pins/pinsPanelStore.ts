// The pins panel of the channel header. It holds its list only while shown, loads it when opened
// and again after every pin change in its channel; a load that a newer one replaced is dropped.
import { create } from 'zustand';
import { errorMessage, messageApi } from '../../account/api';
import type { ChannelMessage } from '../messages/messageRecords';

export type PinsStatus = 'loading' | 'ready' | 'failed';

export interface PinsPanelState {
  channelId: string | null;
  status: PinsStatus;
  messages: ChannelMessage[];
  error: string | null;
}

export interface PinsPanelOperations {
  toggle(channelId: string): void;
  close(): void;
  reloadIfShowing(channelId: string): void;
}

export type PinsPanelStore = PinsPanelState & PinsPanelOperations;

export interface PinsDeps {
  getPins(channelId: string): Promise<ChannelMessage[]>;
}

const closed: PinsPanelState = { channelId: null, status: 'loading', messages: [], error: null };

export function createPinsPanelStore(deps: PinsDeps) {
  let generation = 0;
  return create<PinsPanelStore>()((set, get) => {
    const load = async (channelId: string) => {
      const mine = ++generation;
      set({ status: 'loading', error: null });
      try {
        const messages = await deps.getPins(channelId);
        if (mine === generation && get().channelId === channelId) set({ status: 'ready', messages });
      } catch (error) {
        if (mine === generation && get().channelId === channelId) {
          set({ status: 'failed', messages: [], error: errorMessage(error, 'chat.pinsLoadFailed') });
        }
      }
    };
    return {
      ...closed,
      toggle: (channelId) => {
        if (get().channelId === channelId) {
          generation++;
          set(closed);
          return;
        }
        set({ ...closed, channelId });
        void load(channelId);
      },
      close: () => {
        generation++;
        set(closed);
      },
      reloadIfShowing: (channelId) => {
        if (get().channelId === channelId) void load(channelId);
      },
    };
  });
}

export const usePinsPanelStore = createPinsPanelStore({ getPins: (channelId) => messageApi.getPins(channelId) });
