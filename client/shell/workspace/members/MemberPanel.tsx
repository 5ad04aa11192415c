// The server's people, grouped by their displayed role, then online, then offline. The panel
// draws the directory in growing windows and mounts only the rows in view, so a server of ten
// thousand members scrolls smoothly; at the end of what is loaded it fetches the next page.
import { observeElementRect, useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { errorMessage } from '../../../account/api';
import { useAuthStore } from '../../../account/session';
import { groupMembers, memberColour, panelRows, type MemberGroup } from '../../../chat/members/memberGroups';
import {
  clampWindow,
  endButton,
  firstWindow,
  nextStep,
  showsGroupCounts,
  steppedWindow,
  wantsStep,
  type WindowState,
} from '../../../chat/members/memberWindow';
import { memberOperations } from '../../../chat/members/sessionMembers';
import { MemberCard } from '../../../chat/members/views/MemberCard';
import { MemberOverlays, type MemberOverlay } from '../../../chat/members/views/MemberOverlays';
import type { Role, ServerMember } from '../../../chat/servers/serverRecords';
import { useServerStore } from '../../../chat/servers/serverStore';
import { useSettingsStore } from '../../../foundation/settings/settingsStore';
import { formatNumber, useI18n } from '../../../foundation/i18n';
import { toast } from '../../../ui/toasts/toastStore';
import './memberPanel.css';

const NO_MEMBERS: ServerMember[] = [];
const NO_ROLES: Role[] = [];
const NO_IDS: string[] = [];
const HEADING_HEIGHT = 34;
const CARD_HEIGHT = 48;
// Without layout (a hidden panel, or a document that is not laid out) the panel still draws a
// screenful rather than nothing.
const UNMEASURED_RECT = { width: 240, height: 720 };

export function MemberPanel({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const directory = useServerStore((state) => state.memberDirectory[serverId] ?? state.members[serverId] ?? NO_MEMBERS);
  const directoryState = useServerStore((state) => state.memberDirectoryState[serverId]);
  const roles = useServerStore((state) => state.roles[serverId] ?? NO_ROLES);
  const localMuted = useSettingsStore((state) => state.localMutedUsersByServer[serverId] ?? NO_IDS);
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const [chosenWindow, setChosenWindow] = useState<{ serverId: string; drawn: number } | null>(null);
  const [overlay, setOverlay] = useState<MemberOverlay | null>(null);
  const scroller = useRef<HTMLDivElement>(null);

  // A new server starts at the first window; a shrinking directory shrinks the window with it.
  const drawn =
    chosenWindow && chosenWindow.serverId === serverId
      ? clampWindow(chosenWindow.drawn, directory.length)
      : firstWindow(directory.length);
  const windowState: WindowState = {
    drawn,
    loaded: directory.length,
    nextCursor: directoryState?.nextCursor ?? null,
    loading: directoryState?.loading ?? false,
  };
  const groups = useMemo(() => groupMembers(directory, roles), [directory, roles]);
  const rows = useMemo(() => panelRows(groups, drawn), [groups, drawn]);
  const counts = showsGroupCounts(windowState);

  const step = useCallback(
    (state: WindowState) => {
      const next = nextStep(state);
      if (next === 'draw') setChosenWindow({ serverId, drawn: steppedWindow(state) });
      if (next === 'fetch') {
        memberOperations
          .loadNextDirectoryPage(serverId)
          .catch((error: unknown) => toast.error(errorMessage(error, 'social.memberDirectoryLoadFailed')));
      }
    },
    [serverId],
  );

  // The virtualizer's functions change identity as it measures; this component re-renders with it.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => (rows[index]?.type === 'heading' ? HEADING_HEIGHT : CARD_HEIGHT),
    getItemKey: (index) => rows[index]?.key ?? index,
    overscan: 12,
    observeElementRect: (instance, onRect) =>
      observeElementRect(instance, (rect) => onRect(rect.height > 0 ? rect : UNMEASURED_RECT)),
  });

  // Rows that do not fill the panel ask for the next step at once.
  const { loaded, nextCursor, loading } = windowState;
  useEffect(() => {
    const element = scroller.current;
    if (element && element.clientHeight > 0 && wantsStep(element)) step({ drawn, loaded, nextCursor, loading });
  }, [drawn, loaded, nextCursor, loading, step]);

  const openPopout = useCallback(
    (member: ServerMember, anchor: HTMLElement) =>
      setOverlay({ kind: 'popout', userId: member.userId, anchor: anchor.getBoundingClientRect() }),
    [],
  );
  const openMenu = useCallback(
    (member: ServerMember, at: { x: number; y: number }) => setOverlay({ kind: 'menu', userId: member.userId, at }),
    [],
  );
  const button = endButton(windowState);

  return (
    <div
      ref={scroller}
      className="member-panel"
      aria-label={t('members.panelLabel')}
      onScroll={(event) => {
        // Any scroll closes the popout and the menu.
        if (overlay && overlay.kind !== 'dialog') setOverlay(null);
        if (wantsStep(event.currentTarget)) step(windowState);
      }}
    >
      <div className="member-panel__rows" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = rows[item.index];
          if (!row) return null;
          return (
            <div
              key={item.key}
              className="member-panel__row"
              data-index={item.index}
              ref={virtualizer.measureElement}
              style={{ transform: `translateY(${item.start}px)` }}
            >
              {row.type === 'heading' ? (
                <GroupHeading group={row.group} withCount={counts} />
              ) : (
                <MemberCard
                  member={row.member}
                  colour={memberColour(row.member, roles)}
                  locallyMuted={localMuted.includes(row.member.userId)}
                  onOpen={openPopout}
                  onMenu={openMenu}
                />
              )}
            </div>
          );
        })}
      </div>
      {button !== 'hidden' && (
        <button
          type="button"
          className="member-panel__more"
          disabled={button === 'loading'}
          onClick={() => step(windowState)}
        >
          {button === 'render'
            ? t('members.loadMore.render')
            : button === 'fetch'
              ? t('members.loadMore.fetch')
              : t('common.loading')}
        </button>
      )}
      {overlay && (
        <MemberOverlays serverId={serverId} currentUserId={currentUserId} overlay={overlay} onChange={setOverlay} />
      )}
    </div>
  );
}

function GroupHeading({ group, withCount }: { group: MemberGroup; withCount: boolean }) {
  const { t } = useI18n();
  const title =
    group.kind === 'role'
      ? (group.roleName ?? '')
      : t(group.kind === 'online' ? 'members.group.online' : 'members.group.offline');
  return (
    <h2 className="member-panel__heading" data-testid={`member-group-${group.key}`}>
      {withCount ? `${title} — ${formatNumber(group.members.length)}` : title}
    </h2>
  );
}
