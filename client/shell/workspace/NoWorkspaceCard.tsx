// The centre when the user belongs to no server (or left the last one): one way forward.
import { useI18n } from '../../foundation/i18n';
import { useAddServerDialogStore } from '../rail/addServer/addServerDialogStore';

export function NoWorkspaceCard() {
  const { t } = useI18n();
  return (
    <div className="no-workspace">
      <div className="no-workspace__card">
        <p className="no-workspace__kicker">{t('empty.kicker')}</p>
        <h1 className="no-workspace__title">{t('empty.title')}</h1>
        <p className="no-workspace__body">{t('empty.body')}</p>
        <button type="button" className="button" data-start-focus="" onClick={() => useAddServerDialogStore.getState().openAddServer()}>
          {t('empty.addServer')}
        </button>
      </div>
    </div>
  );
}
