// The Roles tab: the role column on the left, the selected role's editor on the right.
import { useMemo, useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useAuthStore } from '../../../../account/session';
import { useI18n } from '../../../../foundation/i18n';
import { toast } from '../../../../ui/toasts/toastStore';
import type { HierarchyContext } from '../../roleHierarchy';
import { dropRoleInSlot, offeredDropSlots, roleEditorList } from '../../roleOrder';
import type { Role, ServerMember } from '../../serverRecords';
import { useServerStore } from '../../serverStore';
import { mayCreateRoles, roleControls } from './roleEditor';
import { RoleEditor } from './RoleEditor';
import { RoleList } from './RoleList';
import { roleOperations } from './sessionRoleOperations';
import { useRoleDrag } from './useRoleDrag';
import './roles.css';

const NO_ROLES: Role[] = [];
const NO_MEMBERS: ServerMember[] = [];

export function RolesTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === serverId));
  const roles = useServerStore((state) => state.roles[serverId] ?? NO_ROLES);
  const members = useServerStore((state) => state.members[serverId] ?? NO_MEMBERS);
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [requests, setRequests] = useState(0);
  const [creating, setCreating] = useState(false);

  const { ordered, base } = useMemo(() => roleEditorList(roles), [roles]);
  const context: HierarchyContext | null = server
    ? { server, roles, currentUserId, me: members.find((member) => member.userId === currentUserId) }
    : null;
  const mayDrag = (role: Role) => (context ? roleControls(context, role).drag : false);
  const offeredSlots = context ? offeredDropSlots(ordered, mayDrag) : [];
  const orderedIds = ordered.map((role) => role.id);
  const busy = requests > 0;
  const trackBusy = (flag: boolean) => setRequests((count) => Math.max(0, count + (flag ? 1 : -1)));

  const drop = async (roleId: string, slot: number) => {
    const next = dropRoleInSlot(orderedIds, roleId, slot);
    if (!next) return;
    trackBusy(true);
    try {
      await roleOperations.reorderRoles(serverId, next);
      toast.success(t('serverSettings.roles.reorderSuccess'));
    } catch (error) {
      toast.error(errorMessage(error, 'serverSettings.roleReorderFailed'));
    } finally {
      trackBusy(false);
    }
  };

  const drag = useRoleDrag({
    orderedIds,
    offeredSlots,
    enabled: !busy,
    onDrop: (roleId, slot) => void drop(roleId, slot),
  });

  const create = async () => {
    setCreating(true);
    trackBusy(true);
    try {
      const role = await roleOperations.createRole(serverId);
      setSelectedId(role.id);
      toast.success(t('serverSettings.roles.createSuccess'));
    } catch (error) {
      toast.error(errorMessage(error, 'serverSettings.roleCreateFailed'));
    } finally {
      setCreating(false);
      trackBusy(false);
    }
  };

  if (!server || !context) return null;
  const selected = roles.find((role) => role.id === selectedId) ?? null;
  return (
    <div className="roles-tab">
      <RoleList
        ordered={ordered}
        base={base}
        selectedId={selected?.id ?? null}
        onSelect={setSelectedId}
        mayDrag={(role) => mayDrag(role) && !busy}
        drag={drag}
        onKeyboardMove={(roleId, slot) => {
          if (!busy && offeredSlots.includes(slot)) void drop(roleId, slot);
        }}
        mayCreate={mayCreateRoles(context)}
        creating={creating}
        onCreate={() => void create()}
      />
      {selected ? (
        <RoleEditor
          key={selected.id}
          serverId={serverId}
          role={selected}
          controls={roleControls(context, selected)}
          onBusyChange={trackBusy}
        />
      ) : (
        <p className="roles-tab__empty">{t('serverSettings.roles.empty')}</p>
      )}
    </div>
  );
}
