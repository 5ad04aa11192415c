// The display name: prefilled with the stored name and refreshed when it changes elsewhere;
// "Save profile" sends the trimmed name and is off while blank or running.
import { useState } from 'react';
import { useAuthStore } from '../../../account/session';
import { useI18n } from '../../../foundation/i18n';
import { DISPLAY_NAME_MAX_LENGTH, displayNameToSave } from './profileRules';
import { profileSettings } from './profileSettingsOperations';

export function DisplayNameSection() {
  const { t } = useI18n();
  const stored = useAuthStore((state) => state.user?.displayName ?? '');
  const [name, setName] = useState(stored);
  const [shownStored, setShownStored] = useState(stored);
  const [saving, setSaving] = useState(false);
  // A name changed elsewhere (or saved here) refills the field.
  if (shownStored !== stored) {
    setShownStored(stored);
    setName(stored);
  }

  const save = async () => {
    setSaving(true);
    try {
      await profileSettings.saveDisplayName(name);
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      className="profile-settings__row"
      onSubmit={(event) => {
        event.preventDefault();
        if (!saving && displayNameToSave(name) !== null) void save();
      }}
    >
      <label className="settings-field profile-settings__name">
        <span>{t('login.field.displayName')}</span>
        <input value={name} maxLength={DISPLAY_NAME_MAX_LENGTH} onChange={(event) => setName(event.target.value)} />
      </label>
      <button type="submit" className="button" disabled={saving || displayNameToSave(name) === null}>
        {saving ? t('settings.profile.saving') : t('settings.profile.save')}
      </button>
    </form>
  );
}
