// Which workspace the user is in (servers or friends) and, in the friends workspace, which
// conversation or not-yet-started direct conversation is open.
import { create } from 'zustand';

export type WorkspaceMode = 'server' | 'friends';

/** A person to write to before any conversation with them exists. */
export interface DirectContact {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl?: string | null;
}

export interface WorkspaceState {
  activeWorkspace: WorkspaceMode;
  selectedConversationId: string | null;
  selectedDirectContact: DirectContact | null;
}

export interface WorkspaceOperations {
  setActiveWorkspace(mode: WorkspaceMode): void;
  setSelectedConversationId(conversationId: string | null): void;
  setSelectedDirectContact(contact: DirectContact | null): void;
  reset(): void;
}

export type WorkspaceStore = WorkspaceState & WorkspaceOperations;

function initialState(): WorkspaceState {
  return { activeWorkspace: 'server', selectedConversationId: null, selectedDirectContact: null };
}

export function createWorkspaceStore() {
  return create<WorkspaceStore>()((set) => ({
    ...initialState(),
    setActiveWorkspace: (mode) => set((state) => (state.activeWorkspace === mode ? state : { activeWorkspace: mode })),
    setSelectedConversationId: (conversationId) =>
      set((state) =>
        state.selectedConversationId === conversationId && state.selectedDirectContact === null
          ? state
          : { selectedConversationId: conversationId, selectedDirectContact: null },
      ),
    setSelectedDirectContact: (contact) =>
      set((state) =>
        state.selectedDirectContact === contact && state.selectedConversationId === null
          ? state
          : { selectedDirectContact: contact, selectedConversationId: null },
      ),
    reset: () => set(initialState()),
  }));
}

/** The session's one workspace store. */
export const useWorkspaceStore = createWorkspaceStore();
