// The Permissions tab of the server settings: pick a category or channel, then edit its rules as
// the service delivered them and save them all at once.
import { useEffect, useMemo, useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useAuthStore } from '../../../../account/session';
import { useI18n } from '../../../../foundation/i18n';
import { toast } from '../../../../ui/toasts/toastStore';
import { overrideEditing, type OverrideResource } from '../../permissionOverrideEditing';
import { addRule } from '../../permissionOverrides';
import { assignableRoles } from '../../roleHierarchy';
import type { Channel, ChannelCategory, PermissionOverride, Role, ServerMember } from '../../serverRecords';
import { useServerStore } from '../../serverStore';
import { categoriesForPicker, channelsForPicker } from './overrideTargets';
import { TabRuleCard } from './TabRuleCard';
import './permissionEditors.css';

const NO_CATEGORIES: readonly ChannelCategory[] = [];
const NO_CHANNELS: readonly Channel[] = [];
const NO_ROLES: readonly Role[] = [];
const NO_MEMBERS: readonly ServerMember[] = [];

type Rules =
  { state: 'loading' } | { state: 'failed'; message: string } | { state: 'ready'; rules: PermissionOverride[] };

export function PermissionsTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const server = useServerStore((state) => state.servers.find((candidate) => candidate.id === serverId));
  const categories = useServerStore((state) => state.categories[serverId] ?? NO_CATEGORIES);
  const channels = useServerStore((state) => state.channels[serverId] ?? NO_CHANNELS);
  const roles = useServerStore((state) => state.roles[serverId] ?? NO_ROLES);
  const members = useServerStore((state) => state.members[serverId] ?? NO_MEMBERS);
  const userId = useAuthStore((state) => state.user?.id ?? null);

  const categoryList = useMemo(() => categoriesForPicker(categories), [categories]);
  const channelList = useMemo(() => channelsForPicker(channels, categories), [channels, categories]);
  const [kind, setKind] = useState<OverrideResource['kind']>(categoryList.length > 0 ? 'category' : 'channel');
  const [picked, setPicked] = useState<string | null>(null);
  const [rules, setRules] = useState<Rules>({ state: 'loading' });
  const [busy, setBusy] = useState(false);

  const listed: readonly { id: string; name: string }[] = kind === 'category' ? categoryList : channelList;
  // The first one is preselected, and a pick that disappeared (deleted elsewhere) gives way to it.
  const selectedId = picked !== null && listed.some((entry) => entry.id === picked) ? picked : (listed[0]?.id ?? null);

  useEffect(() => {
    if (selectedId === null) return;
    let current = true;
    overrideEditing.load(serverId, { kind, id: selectedId }).then(
      (list) => current && setRules({ state: 'ready', rules: list }),
      (failure: unknown) => {
        if (!current) return;
        setRules({ state: 'failed', message: errorMessage(failure, 'serverSettings.permissionsLoadFailed') });
      },
    );
    return () => {
      current = false;
    };
  }, [serverId, kind, selectedId]);

  const choose = (nextKind: OverrideResource['kind'], id: string | null) => {
    setKind(nextKind);
    setPicked(id);
    setRules({ state: 'loading' });
  };

  const firstAssignable = server
    ? assignableRoles({
        server,
        roles,
        currentUserId: userId,
        me: members.find((member) => member.userId === userId),
      })[0]
    : undefined;

  const save = async () => {
    if (selectedId === null || rules.state !== 'ready') return;
    setBusy(true);
    try {
      await overrideEditing.save(serverId, { kind, id: selectedId }, rules.rules);
      toast.success(t('serverSettings.permissions.updateSuccess'));
    } catch (failure) {
      toast.error(errorMessage(failure, 'serverSettings.permissionsUpdateFailed'));
    } finally {
      setBusy(false);
    }
  };

  const setRuleList = (next: PermissionOverride[]) => setRules({ state: 'ready', rules: next });
  const selectedName = listed.find((entry) => entry.id === selectedId)?.name ?? null;

  return (
    <div className="permissions-tab">
      <div className="permissions-tab__resources">
        <h3>{t('serverSettings.permissions.resourceTitle')}</h3>
        <p className="permission-group__body">{t('serverSettings.permissions.resourceBody')}</p>
        <div className="permissions-tab__kinds" role="group">
          <button
            type="button"
            className={kind === 'category' ? 'button' : 'button button--secondary'}
            aria-pressed={kind === 'category'}
            onClick={() => choose('category', null)}
          >
            {t('serverSettings.permissions.categoriesTab')}
          </button>
          <button
            type="button"
            className={kind === 'channel' ? 'button' : 'button button--secondary'}
            aria-pressed={kind === 'channel'}
            onClick={() => choose('channel', null)}
          >
            {t('serverSettings.permissions.channelsTab')}
          </button>
        </div>
        {listed.length === 0 ? (
          <p className="permission-group__body">{t('serverSettings.permissions.noResource')}</p>
        ) : (
          <ul
            className="permissions-tab__list"
            aria-label={t(
              kind === 'category'
                ? 'serverSettings.permissions.selectCategory'
                : 'serverSettings.permissions.selectChannel',
            )}
          >
            {listed.map((entry) => (
              <li key={entry.id}>
                <button
                  type="button"
                  className="permissions-tab__resource"
                  aria-current={entry.id === selectedId ? 'true' : undefined}
                  onClick={() => choose(kind, entry.id)}
                >
                  {kind === 'channel' ? `#${entry.name}` : entry.name}
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div className="permissions-tab__editor">
        <div className="override-rule__header">
          <div>
            <h3>{t('serverSettings.permissions.editorTitle')}</h3>
            <p className="permission-group__body">
              {selectedName === null
                ? t('serverSettings.permissions.resourceNone')
                : t(
                    kind === 'category'
                      ? 'serverSettings.permissions.resourceCategory'
                      : 'serverSettings.permissions.resourceChannel',
                    {
                      name: selectedName,
                    },
                  )}
            </p>
          </div>
          <button
            type="button"
            className="button button--secondary"
            disabled={busy || rules.state !== 'ready' || !firstAssignable}
            title={firstAssignable ? undefined : t('serverSettings.permissions.noRole')}
            onClick={() =>
              rules.state === 'ready' &&
              firstAssignable &&
              setRuleList(addRule(rules.rules, { targetType: 'Role', roleId: firstAssignable.id }))
            }
          >
            {t('serverSettings.permissions.newRule')}
          </button>
        </div>
        {selectedId !== null && rules.state === 'loading' && (
          <p role="status">{t('serverSettings.permissions.loading')}</p>
        )}
        {rules.state === 'failed' && (
          <p className="dialog__error" role="alert">
            {rules.message}
          </p>
        )}
        {rules.state === 'ready' && rules.rules.length === 0 && (
          <p className="permission-group__body">{t('serverSettings.permissions.empty')}</p>
        )}
        {rules.state === 'ready' &&
          rules.rules.map((rule, index) => (
            <TabRuleCard
              key={index}
              rule={rule}
              roles={roles}
              members={members}
              disabled={busy}
              onChange={(next) =>
                setRuleList(rules.rules.map((existing, position) => (position === index ? next : existing)))
              }
              onRemove={() => setRuleList(rules.rules.filter((_, position) => position !== index))}
            />
          ))}
        <div className="dialog__actions">
          <button
            type="button"
            className="button"
            disabled={busy || rules.state !== 'ready'}
            onClick={() => void save()}
          >
            {t(busy ? 'serverSettings.permissions.saveBusy' : 'serverSettings.permissions.save')}
          </button>
        </div>
      </div>
    </div>
  );
}
