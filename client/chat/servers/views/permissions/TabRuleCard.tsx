// One rule in the settings tab: who it applies to (everyone, a role or a member) and a pill per
// permission, grouped, that cycles allowed → denied → allowed.
import { useI18n } from '../../../../foundation/i18n';
import { cycleSetting, settingOf } from '../../permissionOverrides';
import { OVERRIDE_EDITOR_GROUPS, permissionDescriptionKey, permissionLabelKey } from '../../permissionNames';
import type { PermissionOverride, Role, ServerMember } from '../../serverRecords';
import { memberLabel } from '../../serverRecords';
import { pickableMembers, pickableRoles, retarget, type TargetType } from './overrideTargets';

const TARGET_TYPES: ReadonlyArray<[TargetType, string]> = [
  ['Everyone', 'serverSettings.permissions.targetTypeEveryone'],
  ['Role', 'serverSettings.permissions.targetTypeRole'],
  ['Member', 'serverSettings.permissions.targetTypeMember'],
];

export interface TabRuleCardProps {
  rule: PermissionOverride;
  roles: readonly Role[];
  members: readonly ServerMember[];
  disabled: boolean;
  onChange(rule: PermissionOverride): void;
  onRemove(): void;
}

export function TabRuleCard({ rule, roles, members, disabled, onChange, onRemove }: TabRuleCardProps) {
  const { t } = useI18n();
  const roleOptions = pickableRoles(roles);
  const memberOptions = pickableMembers(members);
  return (
    <section className="override-rule" data-testid="permissions-tab-rule">
      <header className="override-rule__header">
        <div className="permissions-tab__rule-target">
          <select
            aria-label={t('serverSettings.permissions.targetType')}
            value={rule.targetType}
            disabled={disabled}
            onChange={(event) => onChange(retarget(rule, event.target.value as TargetType, roles, members))}
          >
            {TARGET_TYPES.map(([type, key]) => (
              <option
                key={type}
                value={type}
                disabled={
                  (type === 'Role' && roleOptions.length === 0) || (type === 'Member' && memberOptions.length === 0)
                }
              >
                {t(key)}
              </option>
            ))}
          </select>
          {rule.targetType === 'Role' && (
            <select
              aria-label={t('serverSettings.permissions.roleLabel')}
              value={rule.targetRoleId ?? ''}
              disabled={disabled}
              onChange={(event) => onChange({ ...rule, targetRoleId: event.target.value })}
            >
              {!roleOptions.some((role) => role.id === rule.targetRoleId) && (
                <option value={rule.targetRoleId ?? ''}>{t('channelSidebar.permissions.roleRule')}</option>
              )}
              {roleOptions.map((role) => (
                <option key={role.id} value={role.id}>
                  {role.name}
                </option>
              ))}
            </select>
          )}
          {rule.targetType === 'Member' && (
            <select
              aria-label={t('serverSettings.permissions.memberLabel')}
              value={rule.targetUserId ?? ''}
              disabled={disabled}
              onChange={(event) => onChange({ ...rule, targetUserId: event.target.value })}
            >
              {!memberOptions.some((member) => member.userId === rule.targetUserId) && (
                <option value={rule.targetUserId ?? ''}>{t('channelSidebar.permissions.memberRule')}</option>
              )}
              {memberOptions.map((member) => (
                <option key={member.userId} value={member.userId}>
                  {memberLabel(member)}
                </option>
              ))}
            </select>
          )}
        </div>
        <button type="button" className="button button--secondary" disabled={disabled} onClick={onRemove}>
          {t('serverSettings.permissions.remove')}
        </button>
      </header>
      {OVERRIDE_EDITOR_GROUPS.map(({ group, permissions }) => (
        <div key={group} className="permission-group">
          <h4 className="permission-group__title">{t(`serverSettings.permissions.group.${group}.title`)}</h4>
          <p className="permission-group__body">{t(`serverSettings.permissions.group.${group}.body`)}</p>
          <div className="permission-pills">
            {permissions.map((permission) => {
              const setting = settingOf(rule, permission);
              const label = t(permissionLabelKey(permission));
              const state =
                setting === 'allow'
                  ? t('serverSettings.permissions.allowState')
                  : setting === 'deny'
                    ? t('serverSettings.permissions.denyState')
                    : null;
              return (
                <button
                  key={permission}
                  type="button"
                  className={`permission-pill permission-pill--${setting}`}
                  data-permission={permission}
                  disabled={disabled}
                  title={t(permissionDescriptionKey(permission))}
                  aria-label={state ? `${label}: ${state}` : label}
                  onClick={() => onChange(cycleSetting(rule, permission))}
                >
                  {label}
                </button>
              );
            })}
          </div>
        </div>
      ))}
    </section>
  );
}
