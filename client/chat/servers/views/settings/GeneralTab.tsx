// The General tab: the server's icon and banner, its name, and a short summary.
import { useRef, useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useAuthStore } from '../../../../account/session';
import { formatDate, formatNumber, useI18n } from '../../../../foundation/i18n';
import { serverInitials } from '../../serverInitials';
import { toast } from '../../../../ui/toasts/toastStore';
import { isServerOwner } from '../../serverActions';
import type { Server } from '../../serverRecords';
import { SERVER_NAME_MAX_LENGTH, validServerName, type ServerImage } from './serverManagement';
import { serverManagement } from './sessionServerManagement';

const IMAGE_TYPES = 'image/png,image/jpeg,image/webp,.png,.jpg,.jpeg,.webp';

const IMAGE_TEXTS: Readonly<
  Record<
    ServerImage,
    {
      add: string;
      change: string;
      uploading: string;
      remove: string;
      updated: string;
      removed: string;
      uploadFailed: string;
      removeFailed: string;
    }
  >
> = {
  icon: {
    add: 'serverSettings.general.iconAdd',
    change: 'serverSettings.general.iconChange',
    uploading: 'serverSettings.general.iconUploading',
    remove: 'serverSettings.general.removeIcon',
    updated: 'serverSettings.general.iconUpdated',
    removed: 'serverSettings.general.iconRemoved',
    uploadFailed: 'serverSettings.avatarUploadFailed',
    removeFailed: 'serverSettings.avatarRemoveFailed',
  },
  background: {
    add: 'serverSettings.general.backgroundAdd',
    change: 'serverSettings.general.backgroundChange',
    uploading: 'serverSettings.general.backgroundUploading',
    remove: 'serverSettings.general.removeBackground',
    updated: 'serverSettings.general.backgroundUpdated',
    removed: 'serverSettings.general.backgroundRemoved',
    uploadFailed: 'serverSettings.bannerUploadFailed',
    removeFailed: 'serverSettings.bannerRemoveFailed',
  },
};

export function GeneralTab({ server, onSaved }: { server: Server; onSaved: () => void }) {
  const { t } = useI18n();
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const owner = isServerOwner({ server, currentUserId });
  const [name, setName] = useState(server.name);
  const [saving, setSaving] = useState(false);
  const valid = validServerName(name);

  const save = async () => {
    if (valid === null || saving) return;
    setSaving(true);
    try {
      await serverManagement.renameServer(server.id, valid);
    } catch (error) {
      toast.error(errorMessage(error, 'serverSettings.updateFailed'));
      setSaving(false);
      return;
    }
    toast.success(t('serverSettings.general.updateSuccess'));
    onSaved();
  };

  const hasImages = Boolean(server.iconUrl || server.backgroundUrl);
  return (
    <div className="server-general">
      <section className="settings-card">
        <h4>{t('serverSettings.general.appearanceTitle')}</h4>
        <p className="settings-card__body">{t('serverSettings.general.appearanceBody')}</p>
        <div
          className="server-general__banner"
          style={server.backgroundUrl ? { backgroundImage: `url("${encodeURI(server.backgroundUrl)}")` } : undefined}
        >
          <span className="server-general__banner-kicker">{t('serverSettings.general.bannerKicker')}</span>
          <span>{t('serverSettings.general.bannerBody')}</span>
        </div>
        <div className="server-general__images">
          <ServerIconPreview server={server} />
          <ImageControls server={server} image="icon" />
          <ImageControls server={server} image="background" />
        </div>
      </section>

      <form
        className="settings-card"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <h4>
          {t('serverSettings.general.identityTitle')}{' '}
          <span className="chip">
            {owner ? t('serverSettings.general.ownerChip') : t('serverSettings.general.adminChip')}
          </span>
        </h4>
        <p className="settings-card__body">{t('serverSettings.general.identityBody')}</p>
        <label>
          {t('serverSettings.general.nameLabel')}
          <input
            value={name}
            maxLength={SERVER_NAME_MAX_LENGTH}
            disabled={saving}
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        <div className="settings-card__actions">
          <button type="submit" className="button" disabled={valid === null || saving}>
            {saving ? t('serverSettings.general.saveBusy') : t('serverSettings.general.save')}
          </button>
        </div>
      </form>

      <section className="settings-card">
        <h4>{t('serverSettings.general.summaryTitle')}</h4>
        <p className="settings-card__body">{t('serverSettings.general.summaryBody')}</p>
        <dl className="server-general__summary">
          <dt>{t('serverSettings.general.memberLabel')}</dt>
          <dd>{formatNumber(server.memberCount)}</dd>
          <dt>{t('serverSettings.general.ownershipLabel')}</dt>
          <dd>{owner ? t('serverSettings.general.ownershipSelf') : t('serverSettings.general.ownershipOther')}</dd>
          <dt>{t('serverSettings.general.createdAtLabel')}</dt>
          <dd>{formatDate(server.createdAt)}</dd>
          <dt>{t('serverSettings.general.appearanceLabel')}</dt>
          <dd>
            {hasImages ? t('serverSettings.general.appearanceRich') : t('serverSettings.general.appearanceDefault')}
          </dd>
        </dl>
      </section>
    </div>
  );
}

/** The icon, or the first letters of the name as the rail shows them. */
function ServerIconPreview({ server }: { server: Server }) {
  const { language } = useI18n();
  return server.iconUrl ? (
    <img className="server-general__icon" src={server.iconUrl} alt="" />
  ) : (
    <span className="server-general__icon server-general__icon--letters" aria-hidden="true">
      {serverInitials(server.name, language)}
    </span>
  );
}

function ImageControls({ server, image }: { server: Server; image: ServerImage }) {
  const { t } = useI18n();
  const texts = IMAGE_TEXTS[image];
  const picker = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState<'upload' | 'remove' | null>(null);
  const present = Boolean(image === 'icon' ? server.iconUrl : server.backgroundUrl);

  const upload = async (file: File) => {
    setBusy('upload');
    try {
      await serverManagement.uploadImage(server.id, image, file);
      toast.success(t(texts.updated));
    } catch (error) {
      toast.error(errorMessage(error, texts.uploadFailed));
    } finally {
      setBusy(null);
    }
  };

  const remove = async () => {
    setBusy('remove');
    try {
      await serverManagement.removeImage(server.id, image);
      toast.success(t(texts.removed));
    } catch (error) {
      toast.error(errorMessage(error, texts.removeFailed));
    } finally {
      setBusy(null);
    }
  };

  return (
    <div className="server-general__image-controls">
      <input
        ref={picker}
        type="file"
        accept={IMAGE_TYPES}
        hidden
        data-testid={`server-${image}-input`}
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) void upload(file);
        }}
      />
      <button
        type="button"
        className="button button--secondary"
        disabled={busy !== null}
        onClick={() => picker.current?.click()}
      >
        {busy === 'upload' ? t(texts.uploading) : t(present ? texts.change : texts.add)}
      </button>
      <button
        type="button"
        className="button button--secondary"
        disabled={!present || busy !== null}
        onClick={() => void remove()}
      >
        {t(texts.remove)}
      </button>
    </div>
  );
}
