// One role's form: name, colour, the two display switches and one switch per permission. Controls
// the user may not use stay visible but disabled.
import { useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useI18n } from '../../../../foundation/i18n';
import { ConfirmDialog } from '../../../../ui/overlays/ConfirmDialog';
import { toast } from '../../../../ui/toasts/toastStore';
import { PERMISSION_NAMES, permissionDescriptionKey, permissionLabelKey } from '../../permissionNames';
import type { Role } from '../../serverRecords';
import {
  COLOUR_PRESETS,
  draftIsSavable,
  draftOf,
  normaliseColour,
  ROLE_NAME_MAX_LENGTH,
  roleUpdate,
  shownColour,
  togglePermission,
  type RoleControls,
  type RoleDraft,
} from './roleEditor';
import { roleOperations } from './sessionRoleOperations';

export interface RoleEditorProps {
  serverId: string;
  role: Role;
  controls: RoleControls;
  /** Reports a request in flight, so the list blocks dragging meanwhile. */
  onBusyChange(busy: boolean): void;
}

export function RoleEditor({ serverId, role, controls, onBusyChange }: RoleEditorProps) {
  const { t } = useI18n();
  const [draft, setDraft] = useState<RoleDraft>(() => draftOf(role));
  const [saving, setSaving] = useState(false);
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  const change = (patch: Partial<RoleDraft>) => setDraft((current) => ({ ...current, ...patch }));

  const save = async () => {
    if (!controls.save || !draftIsSavable(role, draft) || saving) return;
    setSaving(true);
    onBusyChange(true);
    try {
      await roleOperations.saveRole(serverId, role.id, roleUpdate(role, draft));
      toast.success(t('serverSettings.roles.updateSuccess'));
    } catch (error) {
      toast.error(errorMessage(error, 'serverSettings.roleUpdateFailed'));
    } finally {
      setSaving(false);
      onBusyChange(false);
    }
  };

  const remove = async () => {
    onBusyChange(true);
    try {
      await roleOperations.deleteRole(serverId, role.id);
    } catch (error) {
      const text = errorMessage(error, 'serverSettings.roleDeleteFailed');
      toast.error(text);
      throw new Error(text);
    } finally {
      onBusyChange(false);
    }
    toast.success(t('serverSettings.roles.deleteSuccess'));
  };

  const identityDisabled = !controls.identity || saving;
  return (
    <form
      className="role-editor"
      aria-label={role.name}
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <section className="settings-card">
        <h4>
          {t('serverSettings.roles.identityTitle')}{' '}
          <span className="chip">
            {role.isSystemDefault ? t('serverSettings.roles.defaultChip') : t('serverSettings.roles.customChip')}
          </span>
        </h4>
        <p className="settings-card__body">{t('serverSettings.roles.identityBody')}</p>
        <label>
          {t('serverSettings.roles.nameLabel')}
          <input
            value={draft.name}
            maxLength={ROLE_NAME_MAX_LENGTH}
            disabled={identityDisabled}
            onChange={(event) => change({ name: event.target.value })}
          />
        </label>
        <div className="role-editor__colour" role="group" aria-label={t('serverSettings.roles.colorLabel')}>
          <span className="role-editor__colour-label">{t('serverSettings.roles.colorLabel')}</span>
          <input
            type="color"
            aria-label={t('serverSettings.roles.colorLabel')}
            value={shownColour(draft).toLowerCase()}
            disabled={identityDisabled}
            onChange={(event) => change({ colorHex: normaliseColour(event.target.value) })}
          />
          {COLOUR_PRESETS.map((preset) => (
            <button
              key={preset}
              type="button"
              className={
                draft.colorHex === preset ? 'role-editor__preset role-editor__preset--chosen' : 'role-editor__preset'
              }
              style={{ background: preset }}
              aria-label={preset}
              aria-pressed={draft.colorHex === preset}
              disabled={identityDisabled}
              onClick={() => change({ colorHex: preset })}
            />
          ))}
          <button
            type="button"
            className="button button--secondary"
            disabled={identityDisabled || draft.colorHex === ''}
            onClick={() => change({ colorHex: '' })}
          >
            {t('serverSettings.roles.clearColor')}
          </button>
        </div>
      </section>

      <section className="settings-card">
        <h4>{t('serverSettings.roles.settingsTitle')}</h4>
        <p className="settings-card__body">{t('serverSettings.roles.settingsBody')}</p>
        <Switch
          title={t('serverSettings.roles.displaySeparatelyTitle')}
          body={t('serverSettings.roles.displaySeparatelyBody')}
          checked={draft.displaySeparately}
          disabled={identityDisabled}
          onChange={(displaySeparately) => change({ displaySeparately })}
        />
        <Switch
          title={t('serverSettings.roles.mentionableTitle')}
          body={t('serverSettings.roles.mentionableBody')}
          checked={draft.mentionable}
          disabled={identityDisabled}
          onChange={(mentionable) => change({ mentionable })}
        />
      </section>

      <section className="settings-card">
        <h4>{t('serverSettings.roles.permissionsTitle')}</h4>
        <p className="settings-card__body">{t('serverSettings.roles.permissionsBody')}</p>
        {PERMISSION_NAMES.map((permission) => (
          <Switch
            key={permission}
            title={t(permissionLabelKey(permission))}
            body={t(permissionDescriptionKey(permission))}
            checked={draft.permissions.has(permission)}
            disabled={!controls.permissions || saving}
            onChange={() => setDraft((current) => togglePermission(current, permission))}
          />
        ))}
      </section>

      <div className="settings-card__actions role-editor__actions">
        {!role.isSystemDefault && (
          <button
            type="button"
            className="button button--danger"
            disabled={!controls.delete || saving}
            onClick={() => setConfirmingDelete(true)}
          >
            {t('serverSettings.roles.delete')}
          </button>
        )}
        <button type="submit" className="button" disabled={!controls.save || saving || !draftIsSavable(role, draft)}>
          {saving ? t('serverSettings.roles.saveBusy') : t('serverSettings.roles.save')}
        </button>
      </div>

      {confirmingDelete && (
        <ConfirmDialog
          title={t('serverSettings.roles.deleteConfirm', { name: role.name })}
          message={t('serverManage.detail.delete')}
          confirmLabel={t('serverSettings.roles.delete')}
          busyLabel={t('common.deleting')}
          danger
          onConfirm={remove}
          onClose={() => setConfirmingDelete(false)}
        />
      )}
    </form>
  );
}

function Switch({
  title,
  body,
  checked,
  disabled,
  onChange,
}: {
  title: string;
  body: string;
  checked: boolean;
  disabled: boolean;
  onChange(checked: boolean): void;
}) {
  return (
    <label className="role-switch">
      <span className="role-switch__text">
        <span className="role-switch__title">{title}</span>
        <span className="role-switch__body">{body}</span>
      </span>
      <input
        type="checkbox"
        role="switch"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
    </label>
  );
}
