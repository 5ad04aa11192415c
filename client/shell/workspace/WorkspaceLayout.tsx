// The signed-in workspace: three columns over a bottom rail. What each column shows comes from
// workspaceColumns; the panels themselves belong to their areas.
import { lazy, Suspense, useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { ContactPanel } from '../../chat/friends/views/ContactPanel';
import { ConversationCentre } from '../../chat/friends/views/ConversationCentre';
import { ConversationList } from '../../chat/friends/views/ConversationList';
import { useNotificationStore } from '../../chat/notifications/notificationStore';
import { useProfileDialogStore } from '../../chat/profile/profileDialogStore';
import { ProfileDialog } from '../../chat/profile/views/ProfileDialog';
import { ChannelPanel } from '../../chat/servers/views/channels/ChannelPanel';
import { ServerDialogs } from '../../chat/servers/views/settings/ServerDialogs';
import { useServerDialogsStore } from '../../chat/servers/views/settings/serverDialogsStore';
import { useServerStore } from '../../chat/servers/serverStore';
import { useI18n } from '../../foundation/i18n';
import { ScreenShareDialog } from '../../voice/views/ScreenShareDialog';
import { useScreenShareDialogStore } from '../../voice/views/screenShareDialogStore';
import { AddServerDialog } from '../rail/addServer/AddServerDialog';
import { useAddServerDialogStore } from '../rail/addServer/addServerDialogStore';
import { NotificationBell } from '../rail/NotificationBell';
import { WorkspaceRail } from '../rail/WorkspaceRail';
import { UserPanel } from '../userPanel/UserPanel';
import { useSettingsDialogStore } from '../settings/settingsDialogStore';
import { CentrePanel } from './centre/CentrePanel';
import { ColumnPlaceholder } from './ColumnPlaceholder';
import { MemberPanel } from './members/MemberPanel';
import { NoWorkspaceCard } from './NoWorkspaceCard';
import { keepOneOverlay, overlayOf } from './oneOverlay';
import { workspaceColumns, type CentreColumn, type LeftColumn, type RightColumn } from './workspaceColumns';
import { useWorkspaceStore } from '../../foundation/app/workspaceStore';
import { usePanelEscape } from '../../ui/overlays/overlayLayer';
import './workspaceLayout.css';

// Settings are a separate chunk, fetched the first time the dialog opens.
const UserSettingsDialog = lazy(() =>
  import('../settings/UserSettingsDialog').then((module) => ({ default: module.UserSettingsDialog })),
);

export function WorkspaceLayout() {
  const { t } = useI18n();
  const mode = useWorkspaceStore((state) => state.activeWorkspace);
  const unreadNotifications = useNotificationStore((state) => state.unreadCount);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const settingsOpen = useSettingsDialogStore((state) => state.tab !== null);
  const activeServer = useServerStore((state) => state.servers.find((server) => server.id === activeServerId) ?? null);
  const columns = workspaceColumns(mode, activeServer ? activeServer.id : null);
  // In a narrow window (a zoomed one) the left column is folded away behind a toggle.
  const [leftOpen, setLeftOpen] = useState(false);
  const leftColumn = useRef<HTMLElement>(null);
  const leftToggle = useRef<HTMLButtonElement>(null);
  const leftId = useId();
  usePanelEscape(leftColumn, () => setLeftOpen(false), () => leftToggle.current, leftOpen);

  useEffect(
    () =>
      keepOneOverlay([
        overlayOf(useAddServerDialogStore, (state) => state.open, (state) => state.close()),
        overlayOf(useServerDialogsStore, (state) => state.open !== null, (state) => state.close()),
        overlayOf(useSettingsDialogStore, (state) => state.tab !== null, (state) => state.close()),
        overlayOf(useScreenShareDialogStore, (state) => state.open, (state) => state.close()),
        overlayOf(useProfileDialogStore, (state) => state.request !== null, (state) => state.close()),
      ]),
    [],
  );

  const left: Record<LeftColumn, () => ReactNode> = {
    conversationList: () => <ConversationList />,
    memberPanel: () => activeServer && <MemberPanel serverId={activeServer.id} />,
    memberPlaceholder: () => <ColumnPlaceholder title={t('app.page.memberPlaceholder.title')} body={t('app.page.memberPlaceholder.body')} />,
  };
  const centre: Record<CentreColumn, () => ReactNode> = {
    conversationCentre: () => <ConversationCentre />,
    serverCentre: () => activeServer && <CentrePanel server={activeServer} />,
    noWorkspace: () => <NoWorkspaceCard />,
  };
  const right: Record<RightColumn, () => ReactNode> = {
    contactPanel: () => <ContactPanel />,
    channelPanel: () => activeServer && <ChannelPanel serverId={activeServer.id} />,
    channelPlaceholder: () => (
      <ColumnPlaceholder
        kicker={t('app.page.channelPlaceholder.kicker')}
        title={t('app.page.channelPlaceholder.title')}
        body={t('app.page.channelPlaceholder.body')}
      />
    ),
  };

  const friends = mode === 'friends';
  return (
    <div className={`workspace workspace--${mode}${leftOpen ? ' workspace--left-open' : ''}`} data-testid="workspace" data-mode={mode}>
      <div className="workspace__columns">
        <aside
          ref={leftColumn}
          id={leftId}
          className="workspace__column workspace__column--left"
          aria-label={friends ? t('social.inbox.title') : t('serverSettings.general.memberLabel')}
          data-testid="workspace-left"
        >
          {left[columns.left]()}
        </aside>
        <section className="workspace__column workspace__column--centre" aria-label={friends ? t('social.conversationCenter.kicker') : (activeServer?.name ?? t('app.page.loading.kicker'))} data-testid="workspace-centre">
          {centre[columns.centre]()}
        </section>
        <aside
          className="workspace__column workspace__column--right"
          aria-label={friends ? t('social.conversationPanel.kicker') : t('app.page.channelPlaceholder.kicker')}
          data-testid="workspace-right"
        >
          {right[columns.right]()}
        </aside>
      </div>
      <footer className="bottom-rail">
        <button
          ref={leftToggle}
          type="button"
          className="bottom-rail__left-toggle"
          aria-expanded={leftOpen}
          aria-controls={leftId}
          aria-label={t(friends ? 'workspace.showConversations' : 'workspace.showMembers')}
          title={t(friends ? 'workspace.showConversations' : 'workspace.showMembers')}
          onClick={() => setLeftOpen((open) => !open)}
        >
          <svg viewBox="0 0 24 24" aria-hidden="true" focusable="false">
            <path d="M9 11a3 3 0 1 0 0-6 3 3 0 0 0 0 6Zm-6 8c0-3 3-5 6-5s6 2 6 5M16 5a3 3 0 0 1 0 6m2 3c2 .6 3 2.4 3 5" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" />
          </svg>
        </button>
        <NotificationBell unreadCount={unreadNotifications} />
        <WorkspaceRail unreadNotifications={unreadNotifications} />
        <UserPanel />
      </footer>
      <AddServerDialog />
      <ServerDialogs />
      <ScreenShareDialog />
      <ProfileDialog />
      {settingsOpen && (
        <Suspense fallback={null}>
          <UserSettingsDialog />
        </Suspense>
      )}
    </div>
  );
}
