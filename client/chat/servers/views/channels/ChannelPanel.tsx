// The right-hand column of the server workspace: the server's header and menu, the toolbar, and
// the tree of categories and channels with selection, context menus, drag-and-drop ordering and
// the dialogs that create, edit and delete channels and categories or change their permissions.
import { useMemo, useRef, useState } from 'react';
import { useAuthStore } from '../../../../account/session';
import { useI18n } from '../../../../foundation/i18n';
import { ContextMenu } from '../../../../ui/overlays/ContextMenu';
import { navigation } from '../../../navigation/appNavigation';
import { channelEditing } from '../../channelEditing';
import type { LayoutItem, LayoutTarget } from '../../channelLayout';
import { hasServerPermission } from '../../permissions';
import type { Channel, ChannelCategory } from '../../serverRecords';
import { useServerStore } from '../../serverStore';
import { useServerDialogsStore } from '../settings/serverDialogsStore';
import { PermissionOverridesDialog } from '../permissions/PermissionOverridesDialog';
import { CategoryFormDialog } from './CategoryFormDialog';
import { ChannelFormDialog } from './ChannelFormDialog';
import { ChannelTree } from './ChannelTree';
import { DeleteItemDialog } from './DeleteItemDialog';
import { dropSlotAt, rowKey, stepTarget, type RowBox } from './dropTargets';
import { PanelHeader } from './PanelHeader';
import { collapsedIn, panelRows, toggleCollapsed, type CollapseMemory, type PanelRow } from './panelRows';
import { gapMenuEntries, headerMenuEntries, rowMenuEntries, type PanelAction, type PanelMenuEntry } from './treeMenus';
import { measureRows, useChannelDrag } from './useChannelDrag';
import './ChannelPanel.css';

const NO_CATEGORIES: readonly ChannelCategory[] = [];
const NO_CHANNELS: readonly Channel[] = [];

const PREVIEW_KEYS: Record<string, string> = {
  text: 'channelSidebar.preview.moveTextChannel',
  voice: 'channelSidebar.preview.moveVoiceChannel',
  category: 'channelSidebar.preview.moveCategory',
};

type PanelDialog =
  | { kind: 'createChannel'; target: LayoutTarget }
  | { kind: 'createCategory'; index: number }
  | { kind: 'editChannel'; channel: Channel }
  | { kind: 'editCategory'; category: ChannelCategory }
  | { kind: 'delete'; item: LayoutItem; name: string }
  | { kind: 'permissions'; item: LayoutItem; name: string };

interface OpenMenu {
  label: string;
  at: { x: number; y: number };
  entries: PanelMenuEntry[];
  run(action: PanelAction): void;
}

/** The rows as plain boxes for the keyboard moves, which need order but no measurements. */
function orderOnly(rows: readonly PanelRow[]): RowBox[] {
  return rows.map((row) => ({
    kind: row.kind,
    id: row.id,
    categoryId: row.kind === 'channel' ? row.categoryId : null,
    collapsed: row.kind === 'category' ? row.collapsed : undefined,
    childCount: row.kind === 'category' ? row.childCount : undefined,
    top: 0,
    bottom: 0,
  }));
}

export function ChannelPanel({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const server = useServerStore((state) => state.servers.find((candidate) => candidate.id === serverId));
  const categories = useServerStore((state) => state.categories[serverId] ?? NO_CATEGORIES);
  const channels = useServerStore((state) => state.channels[serverId] ?? NO_CHANNELS);
  const activeChannelId = useServerStore((state) => state.activeChannelId);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const dialogs = useServerDialogsStore.getState();

  const [collapseMemory, setCollapseMemory] = useState<CollapseMemory>({});
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [dialog, setDialog] = useState<PanelDialog | null>(null);
  const [layoutBusy, setLayoutBusy] = useState(false);
  const tree = useRef<HTMLDivElement>(null);

  const collapsed = useMemo(() => collapsedIn(collapseMemory, serverId), [collapseMemory, serverId]);
  const rows = useMemo(() => panelRows(categories, channels, collapsed), [categories, channels, collapsed]);
  const context = { server, currentUserId: userId };
  const mayReorder = hasServerPermission(server, userId, 'ManageChannelOrder');

  const move = (item: LayoutItem, target: LayoutTarget) => {
    setLayoutBusy(true);
    void channelEditing.moveItem(serverId, item, target).finally(() => setLayoutBusy(false));
  };
  const { drag, startPress, swallowClick } = useChannelDrag({ enabled: mayReorder && !layoutBusy, tree, onDrop: move });

  if (!server) return <nav className="channel-panel" aria-label={t('channelSidebar.toolbar.channels')} />;

  const topCount = rows.filter((row) => row.kind === 'category' || row.categoryId === null).length;
  const nameOf = (item: LayoutItem) =>
    (item.kind === 'channel'
      ? channels.find((c) => c.id === item.id)?.name
      : categories.find((c) => c.id === item.id)?.name) ?? '';

  const runHeaderAction = (action: PanelAction) => {
    if (action === 'serverSettings') dialogs.openServerSettings(serverId);
    else if (action === 'createInvite') dialogs.openInvite(serverId);
    else if (action === 'createChannel') setDialog({ kind: 'createChannel', target: { kind: 'top', index: topCount } });
    else if (action === 'createCategory') setDialog({ kind: 'createCategory', index: topCount });
    else if (action === 'deleteServer') dialogs.openDeleteServer(serverId);
    else if (action === 'leaveServer') dialogs.openLeaveServer(serverId);
  };

  const runRowAction = (item: LayoutItem) => (action: PanelAction) => {
    const channel = item.kind === 'channel' ? channels.find((c) => c.id === item.id) : undefined;
    const category = item.kind === 'category' ? categories.find((c) => c.id === item.id) : undefined;
    if (action === 'createChannel' && category) {
      const childCount = channels.filter((c) => c.categoryId === category.id).length;
      setDialog({ kind: 'createChannel', target: { kind: 'category', categoryId: category.id, index: childCount } });
    } else if (action === 'settings' && channel) setDialog({ kind: 'editChannel', channel });
    else if (action === 'settings' && category) setDialog({ kind: 'editCategory', category });
    else if (action === 'permissions') setDialog({ kind: 'permissions', item, name: nameOf(item) });
    else if (action === 'delete') setDialog({ kind: 'delete', item, name: nameOf(item) });
  };

  const openMenu = (event: React.MouseEvent, entries: PanelMenuEntry[], run: (action: PanelAction) => void) => {
    event.preventDefault();
    if (entries.length === 0) return;
    // The keyboard's menu key reports no pointer position: open the menu at the focused row.
    const fromKeyboard = event.clientX === 0 && event.clientY === 0 && event.target instanceof Element;
    const box = fromKeyboard ? (event.target as Element).getBoundingClientRect() : null;
    const at = box ? { x: box.left + 16, y: box.bottom } : { x: event.clientX, y: event.clientY };
    setMenu({ label: t('channelSidebar.serverMenuAria', { name: server.name }), at, entries, run });
  };

  const targetName = (target: LayoutTarget) =>
    target.kind === 'category' ? (categories.find((c) => c.id === target.categoryId)?.name ?? null) : null;

  return (
    <nav className="channel-panel" aria-label={t('channelSidebar.toolbar.channels')}>
      <PanelHeader
        server={server}
        mayCreate={hasServerPermission(server, userId, 'CreateChannels')}
        onOpenMenu={(at) =>
          setMenu({
            label: t('channelSidebar.serverMenuAria', { name: server.name }),
            at,
            entries: headerMenuEntries(context),
            run: runHeaderAction,
          })
        }
        onAddChannel={() => runHeaderAction('createChannel')}
        onAddCategory={() => runHeaderAction('createCategory')}
      />
      <div className="channel-panel__scroll" onScroll={() => setMenu(null)}>
        <ChannelTree
          rows={rows}
          activeChannelId={activeChannelId}
          slot={drag?.slot ?? null}
          draggedKey={drag ? rowKey(drag.item) : null}
          label={t('channelSidebar.toolbar.channels')}
          treeRef={tree}
          onSelectChannel={(channel) => {
            if (!swallowClick()) navigation.selectChannel(channel);
          }}
          onToggleCategory={(categoryId) => {
            if (!swallowClick()) setCollapseMemory((memory) => toggleCollapsed(memory, serverId, categoryId));
          }}
          onRowMenu={(event, item) => openMenu(event, rowMenuEntries(context, item.kind), runRowAction(item))}
          onGapMenu={(event) => {
            const slot = tree.current
              ? dropSlotAt(measureRows(tree.current), event.clientY, { kind: 'channel', id: '' })
              : null;
            const target: LayoutTarget = slot?.target ?? { kind: 'top', index: topCount };
            openMenu(event, gapMenuEntries(context), () => setDialog({ kind: 'createChannel', target }));
          }}
          onPressRow={(event, item, previewKind) =>
            startPress(event, item, t(PREVIEW_KEYS[previewKind] ?? PREVIEW_KEYS.text))
          }
          onStepRow={(item, direction) => {
            if (!mayReorder || layoutBusy) return;
            const target = stepTarget(orderOnly(rows), item, direction);
            if (target) move(item, target);
          }}
        />
      </div>
      {drag?.slot && (
        <div
          className="channel-drag-preview"
          style={{ left: drag.point.x - 12, top: drag.point.y + 12 }}
          aria-hidden="true"
        >
          {drag.label}: {nameOf(drag.item)}
        </div>
      )}
      {menu && (
        <ContextMenu
          label={menu.label}
          at={menu.at}
          items={menu.entries.map((entry) => ({
            id: entry.action,
            label: t(entry.labelKey),
            disabled: entry.disabled,
            danger: entry.danger,
            onSelect: () => menu.run(entry.action),
          }))}
          onClose={() => setMenu(null)}
        />
      )}
      {dialog?.kind === 'createChannel' && (
        <ChannelFormDialog
          serverId={serverId}
          mode={{ kind: 'create', target: dialog.target, categoryName: targetName(dialog.target) }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'editChannel' && (
        <ChannelFormDialog
          serverId={serverId}
          mode={{ kind: 'edit', channel: dialog.channel }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'createCategory' && (
        <CategoryFormDialog
          serverId={serverId}
          mode={{ kind: 'create', index: dialog.index }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'editCategory' && (
        <CategoryFormDialog
          serverId={serverId}
          mode={{ kind: 'edit', category: dialog.category }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'delete' && (
        <DeleteItemDialog serverId={serverId} item={dialog.item} name={dialog.name} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === 'permissions' && (
        <PermissionOverridesDialog
          serverId={serverId}
          resource={{ kind: dialog.item.kind, id: dialog.item.id }}
          name={dialog.name}
          onClose={() => setDialog(null)}
        />
      )}
    </nav>
  );
}
