// The permission rules of one channel or category, opened from the channel panel: @everyone first,
// then rules for roles and members; each permission is unset, allowed or denied per rule.
import { useEffect, useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useI18n } from '../../../../foundation/i18n';
import { Dialog } from '../../../../ui/overlays/Dialog';
import { toast } from '../../../../ui/toasts/toastStore';
import { overrideEditing, type OverrideResource } from '../../permissionOverrideEditing';
import { addRule, editableRules, pressSetting, removeRule, rulesToSave, settingOf } from '../../permissionOverrides';
import { PERMISSION_NAMES, permissionDescriptionKey, permissionLabelKey } from '../../permissionNames';
import type { PermissionOverride, Role, ServerMember } from '../../serverRecords';
import { memberLabel } from '../../serverRecords';
import { useServerStore } from '../../serverStore';
import { pickableMembers, pickableRoles, ruleTitle } from './overrideTargets';
import { RuleHeading } from './RuleHeading';
import './permissionEditors.css';
import { DialogCancelButton } from '../../../../ui/overlays/DialogCancelButton';

const NO_ROLES: readonly Role[] = [];
const NO_MEMBERS: readonly ServerMember[] = [];

type Loaded = { state: 'loading' } | { state: 'failed'; message: string } | { state: 'ready' };

export interface PermissionOverridesDialogProps {
  serverId: string;
  resource: OverrideResource;
  name: string;
  onClose(): void;
}

export function PermissionOverridesDialog({ serverId, resource, name, onClose }: PermissionOverridesDialogProps) {
  const { t } = useI18n();
  const roles = useServerStore((state) => state.roles[serverId] ?? NO_ROLES);
  const members = useServerStore((state) => state.members[serverId] ?? NO_MEMBERS);
  const [rules, setRules] = useState<PermissionOverride[]>([]);
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    overrideEditing.load(serverId, resource).then(
      (list) => {
        if (!current) return;
        setRules(editableRules(list));
        setLoaded({ state: 'ready' });
      },
      (failure: unknown) => {
        if (current)
          setLoaded({ state: 'failed', message: errorMessage(failure, 'serverSettings.permissionsLoadFailed') });
      },
    );
    return () => {
      current = false;
    };
  }, [serverId, resource.kind, resource.id]); // eslint-disable-line react-hooks/exhaustive-deps

  const save = async () => {
    setBusy(true);
    setError(null);
    try {
      await overrideEditing.save(serverId, resource, rulesToSave(rules));
      toast.success(t('serverSettings.permissions.updateSuccess'));
      onClose();
    } catch (failure) {
      setError(errorMessage(failure, 'serverSettings.permissionsUpdateFailed'));
      setBusy(false);
    }
  };

  const updateRule = (index: number, next: PermissionOverride) =>
    setRules(rules.map((rule, position) => (position === index ? next : rule)));

  return (
    <Dialog
      size="wide"
      kicker={t(
        resource.kind === 'channel' ? 'channelSidebar.modal.channelKicker' : 'channelSidebar.modal.categoryKicker',
      )}
      title={`${t('common.permissions')}: ${name}`}
      description={t(
        resource.kind === 'channel'
          ? 'channelSidebar.modal.permissionsBodyChannel'
          : 'channelSidebar.modal.permissionsBodyCategory',
      )}
      onClose={onClose}
      busy={busy}
      error={error}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button
            type="button"
            className="button"
            onClick={() => void save()}
            disabled={busy || loaded.state !== 'ready'}
            data-testid="overrides-save"
          >
            {t(busy ? 'serverSettings.permissions.saveBusy' : 'common.save')}
          </button>
        </>
      }
    >
      {loaded.state === 'loading' && (
        <div role="status" className="override-editor__status">
          <strong>{t('channelSidebar.permissions.loadingTitle')}</strong>
          <p>{t('channelSidebar.permissions.loadingBody')}</p>
        </div>
      )}
      {loaded.state === 'failed' && (
        <p className="dialog__error" role="alert">
          {loaded.message}
        </p>
      )}
      {loaded.state === 'ready' && (
        <div className="override-editor">
          <div className="override-editor__add">
            <select
              aria-label={t('channelSidebar.permissions.addRoleRule')}
              value=""
              disabled={busy}
              onChange={(event) => setRules(addRule(rules, { targetType: 'Role', roleId: event.target.value }))}
            >
              <option value="" disabled>
                {t('channelSidebar.permissions.selectRole')}
              </option>
              {pickableRoles(roles).map((role) => (
                <option key={role.id} value={role.id}>
                  {role.name}
                </option>
              ))}
            </select>
            <select
              aria-label={t('channelSidebar.permissions.addMemberRule')}
              value=""
              disabled={busy}
              onChange={(event) => setRules(addRule(rules, { targetType: 'Member', userId: event.target.value }))}
            >
              <option value="" disabled>
                {t('channelSidebar.permissions.selectMember')}
              </option>
              {pickableMembers(members).map((member) => (
                <option key={member.userId} value={member.userId}>
                  {memberLabel(member)}
                </option>
              ))}
            </select>
          </div>
          {rules.map((rule, index) => (
            <section
              key={`${rule.targetType}:${rule.targetRoleId ?? ''}:${rule.targetUserId ?? ''}`}
              className="override-rule"
              data-testid={`override-rule-${rule.targetType === 'Everyone' ? 'everyone' : (rule.targetRoleId ?? rule.targetUserId)}`}
            >
              <header className="override-rule__header">
                <RuleHeading title={ruleTitle(rule, roles, members)} />
                {rule.targetType !== 'Everyone' && (
                  <button
                    type="button"
                    className="button button--secondary"
                    disabled={busy}
                    onClick={() => setRules(removeRule(rules, index))}
                  >
                    {t('serverSettings.permissions.remove')}
                  </button>
                )}
              </header>
              <ul className="override-rule__permissions">
                {PERMISSION_NAMES.map((permission) => {
                  const setting = settingOf(rule, permission);
                  return (
                    <li key={permission} className="override-permission" data-permission={permission}>
                      <div className="override-permission__text">
                        <span className="override-permission__label">{t(permissionLabelKey(permission))}</span>
                        <span className="override-permission__description">
                          {t(permissionDescriptionKey(permission))}
                        </span>
                      </div>
                      <div
                        className="override-permission__buttons"
                        role="group"
                        aria-label={t(permissionLabelKey(permission))}
                      >
                        <button
                          type="button"
                          className="override-toggle override-toggle--allow"
                          aria-pressed={setting === 'allow'}
                          disabled={busy}
                          onClick={() => updateRule(index, pressSetting(rule, permission, 'allow'))}
                        >
                          {t('serverSettings.permissions.allow')}
                        </button>
                        <button
                          type="button"
                          className="override-toggle override-toggle--deny"
                          aria-pressed={setting === 'deny'}
                          disabled={busy}
                          onClick={() => updateRule(index, pressSetting(rule, permission, 'deny'))}
                        >
                          {t('serverSettings.permissions.deny')}
                        </button>
                      </div>
                    </li>
                  );
                })}
              </ul>
            </section>
          ))}
        </div>
      )}
    </Dialog>
  );
}
