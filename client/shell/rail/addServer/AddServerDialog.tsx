// The add-server dialog: a Create tab (a new server) and a Join tab (an invite code or link).
import { useState } from 'react';
import { CreateServerForm } from '../../../chat/servers/views/settings/CreateServerForm';
import { useI18n } from '../../../foundation/i18n';
import { Dialog } from '../../../ui/overlays/Dialog';
import { useAddServerDialogStore, type AddServerTab } from './addServerDialogStore';
import { JoinServerForm } from './JoinServerForm';
import './addServerDialog.css';
import { tabListKeys } from '../../../ui/focus/tabKeys';

const TABS: ReadonlyArray<{ tab: AddServerTab; label: string }> = [
  { tab: 'create', label: 'createServer.modal.tabCreate' },
  { tab: 'join', label: 'createServer.modal.tabJoin' },
];

const TAB_VALUES = TABS.map((entry) => entry.tab);

export function AddServerDialog() {
  const open = useAddServerDialogStore((state) => state.open);
  return open ? <AddServerDialogFrame /> : null;
}

function AddServerDialogFrame() {
  const { t } = useI18n();
  const tab = useAddServerDialogStore((state) => state.tab);
  const { setTab, close } = useAddServerDialogStore.getState();
  const [busy, setBusy] = useState(false);
  const creating = tab === 'create';

  const onTabKey = tabListKeys(TAB_VALUES, tab, setTab);

  return (
    <Dialog
      className="add-server"
      busy={busy}
      onClose={close}
      kicker={t(creating ? 'createServer.modal.createKicker' : 'createServer.modal.joinKicker')}
      title={t(creating ? 'createServer.modal.createTitle' : 'createServer.modal.joinTitle')}
      description={t(creating ? 'createServer.modal.createBody' : 'createServer.modal.joinBody')}
    >
      <div className="add-server__tabs" role="tablist" onKeyDown={onTabKey}>
        {TABS.map(({ tab: value, label }) => (
          <button
            key={value}
            type="button"
            role="tab"
            id={`add-server-tab-${value}`}
            aria-selected={tab === value}
            aria-controls={`add-server-panel-${value}`}
            tabIndex={tab === value ? 0 : -1}
            data-tab={value}
            className={tab === value ? 'add-server__tab add-server__tab--selected' : 'add-server__tab'}
            disabled={busy}
            onClick={() => setTab(value)}
          >
            {t(label)}
          </button>
        ))}
      </div>
      <div role="tabpanel" id={`add-server-panel-${tab}`} aria-labelledby={`add-server-tab-${tab}`}>
        {creating ? <CreateServerForm onDone={close} /> : <JoinServerForm onDone={close} onBusyChange={setBusy} />}
      </div>
    </Dialog>
  );
}
